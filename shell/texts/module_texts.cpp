/*
 * Copies two texts into globals; they keep their language until LNG_Init_Module_Texts runs again.
 */
#include "shell/texts/module_texts.h"

#include "shell/texts/lng.h"

QString gSelectionPrefix;
QString gCanWaitText;

void Init_Lng_AllgFkt() { gSelectionPrefix = LNG_Get_Text(34); }
void Init_Lng_CAN_Interface() { gCanWaitText = LNG_Get_Text(62); }

void LNG_Init_Module_Texts()
{
    Init_Lng_AllgFkt();
    Init_Lng_CAN_Interface();
}
