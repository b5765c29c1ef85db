// Bit timing of the CAN controllers: the BTR0/BTR1 register word packed and unpacked, its
// rate, register texts, and the search of every timing for a wished rate (no widget).
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One timing found by CAN_Bittiming_Search.
struct CAN_Bittiming_Result {
    int16_t Presc = 0;      // 1..64
    int16_t T_seg1 = 0;     // 4..16
    int16_t T_seg2 = 0;     // 2..8
    int16_t SJW = 0;        // 4 when T_seg2 >= 4, else T_seg2
    double Baud = 0;        // achieved rate in kbit/s, whole
    int16_t SP = 0;         // achieved sample point in whole percent
    double Err_Baud = 0;    // deviation of Baud in percent of the wished rate
    double Err_SP = 0;      // deviation of SP in percent of the wished sample point
};

// Rate in kbit/s of a clock in Hz and a timing; 1000 when the divisor is 0.
double CAN_Bittiming_Baudrate(int32_t clock, int16_t presc, int16_t tseg1, int16_t tseg2);
// The register word (bit 7 clear; an SJW above 2 is taken as 2). A field outside its range
// (SJW 1..4, prescaler 1..64, TSEG1 1..16, TSEG2 1..8) is an error: reported as
// "ERROR: Overflow" when the error handlers are on, result 0.
int16_t CAN_Bittiming_To_Reg(int16_t sjw, int16_t presc, int16_t tseg1, int16_t tseg2);
// Unpacks a register word (bit 7 ignored); returns 0.
int16_t CAN_Reg_To_Bittiming(int16_t reg, int16_t& sjw, int16_t& presc, int16_t& tseg1, int16_t& tseg2);
// Rate in kbit/s of a register word at 8 MHz, rounded to two decimals.
double CAN_Reg_To_kBaud(int16_t reg);
// A register text such as "31Ch": 0 with reg set (sign-extended) and the display text
// " [31Ch 125k]"; 5 with " [n/a]" (no trailing h) or " [XYZh" + text 2765 (not hexadecimal,
// or more than four digits), reg unchanged.
int16_t CAN_Baud_Reg_Parse(const QString& regText, int32_t& reg, QString& display);
// The baud-table name of a code, else its rate at 8 MHz followed by "k" ("13.79k").
QString CAN_Baud_Reg_To_Text(int32_t code);

// Every prescaler (1..64), TSEG1 (4..16) and TSEG2 (2..8) whose rate at oscMHz deviates from
// wishedKBaud by less than maxDevPercent, best first: by Err_Baud, then Err_SP, then generation
// order. 0 when a row was found, 5 when none (results then empty). A wished rate of 0 or less
// finds nothing; a wished sample point of 0 gives every row Err_SP 0. An oscillator whose
// clock in Hz does not fit 32 bits is an error ("ERROR: Overflow" when the error handlers are
// on), result 5.
int16_t CAN_Bittiming_Search(std::vector<CAN_Bittiming_Result>& results, int32_t oscMHz, int16_t maxDevPercent,
                             int16_t wishedKBaud, int16_t wishedSP);
namespace kiv::can {
// A rate in kbit/s as the user's locale writes it, at most two decimals, no trailing zeros
// ("83.33", "125").
QString kBaudText(double kbaud);
}

// Stable sort by Err_Baud ascending.
void CAN_Bittiming_Sort_Baud(std::vector<CAN_Bittiming_Result>& rows);
// Stable sort by Err_SP ascending inside each run of equal Err_Baud.
void CAN_Bittiming_Sort_SP(std::vector<CAN_Bittiming_Result>& rows);
