/*
 * Defines the shared variables of the C generation and fills the character and word tables that
 * the name checks read. Init_Name_Check_Tables must have run before the first name is checked; a
 * reset runs it again.
 */
#include "codegen/codegen_globals.h"

KIV_DEFINE_GLOBALS(KIV_CODEGEN_GLOBALS)

void Init_Name_Check_Tables()
{
    // The list order is the order in which findings appear.
    gForbidden_Chars = QStringList{QStringLiteral("!"), QString(QChar(0x00A7)), QStringLiteral("$"), QStringLiteral("%"),
                                   QStringLiteral("&"), QStringLiteral("/"),    QString(QChar(0x00E4)), QString(QChar(0x00F6)),
                                   QString(QChar(0x00FC)), QStringLiteral("\""), QStringLiteral("#"), QStringLiteral("+"),
                                   QStringLiteral("*"), QStringLiteral("@"),    QStringLiteral("~"), QStringLiteral(","),
                                   QStringLiteral("\r"), QStringLiteral("\n")};
    // Matching is case-sensitive, which is why both "volt" and "Volt" are listed.
    gReserved_Words = QStringLiteral("if,then,else,switch,case,sizeof,typedef,enum,return,void,while,do,for,default,break,"
                                     "struct,extern,char,int,long,signed,unsigned,volt,Volt,sec,Sec,DIGIN,DIGOUT,"
                                     "VARIABLE_IN,VARIABLE_OUT,DELAY,NOT,COUNTER,XOR,RAMP,VALUE,LOW_PASS,D_LATCH,DIG_0,DIG_1")
                          .split(u',');
}

namespace kiv::codegen {
void resetCodegenGlobals()
{
    // Reset by hand because KIV_CODEGEN_GLOBALS does not list it.
    gProjectLibVersion = 0;
    // Must precede the refill, or it would undo it.
    KIV_RESET_GLOBALS(KIV_CODEGEN_GLOBALS)
    Init_Name_Check_Tables();
}
// no comparison: the reset fills the name tables, as the start-up does
KIV_REGISTER_RESET(Stores, resetCodegenGlobals)
} // namespace kiv::codegen
