/*
 * Moves the parameter table to and from the selected module. Reading and writing both begin with
 * Check_Parameter_Start, then address the module and look at the marker word before touching the
 * value block. Each block write goes through ORN_Write_All, which reads the block back and
 * compares it with the table. ValuesRead ties the two directions together: a successful read sets
 * it, a starting scan clears it, and write() refuses without it. The public read and write return
 * the number of a status text, or 0 when there is none to show.
 */
#include "windows/service/orn/orn_service.h"

#include "flasher/automaton/can_automaton.h"
#include "flasher/selection/selection_events.h"
#include "service/moduledata/module_access.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

namespace kiv::orn {

using kiv::prompt::Critical;
using kiv::service::moduleAccess;
using kiv::service::sinkBox;

OrnService::OrnService()
{
    // Once a scan starts, the values read earlier no longer count, and a new read is needed before
    // writing.
    m_listener = kiv::selection::addSelectionListener([this](kiv::selection::SelectionEvent e) {
        if (e == kiv::selection::SelectionEvent::ScanStart)
            ValuesRead = 0;
    });
}

// The listener holds a pointer to this object, so it must not outlive it.
OrnService::~OrnService() { kiv::selection::removeSelectionListener(m_listener); }

int16_t OrnService::ORN_Init_Field()
{
    QString message;
    const int16_t r = initFieldFrom(builtInListPieces(), table, message);
    if (r != 0)
        sinkBox(message, Critical, QStringLiteral("ORN_Init_Field"));
    return r;
}

int16_t OrnService::Check_Parameter_Start()
{
    auto& a = moduleAccess();
    const QString title = QStringLiteral("Check_Parameter_Start");
    if (!a.channelOpen()) {
        sinkBox(LNG_Get_Text(609), Critical, title);
        return 2;
    }
    // A scan is started only when no module is known yet. Its failure, a scan that ends without a
    // selection and a missing selection among known modules each get their own message.
    if (a.modulesFound() == 0) {
        if (a.scanAndWait() != 0) {
            sinkBox(LNG_Get_Text(611), Critical, title);
            return 2;
        }
        if (!a.moduleSelected()) {
            sinkBox(LNG_Get_Text(610), Critical, title);
            return 2;
        }
    }
    if (!a.moduleSelected()) {
        sinkBox(LNG_Get_Text(612), Critical, title);
        return 2;
    }
    return 0;
}

int16_t OrnService::read()
{
    if (Check_Parameter_Start() != 0)
        return 0;
    kiv::automaton::QueueHold hold;
    auto& a = moduleAccess();
    QString err;
    // From here on s carries the first error: later steps run only while it is 0, and any other
    // value ends in status 615.
    int32_t s = a.address(0, err);
    if (s == 0) {
        int32_t marker = 0;
        s = a.readValue(kMarkerAddress, marker, QStringLiteral("integer"), 0, err);
        if (s == 0 && marker != kMarker) {
            // Without the expected marker the user decides. Yes writes the marker and the
            // defaults, after which the block is read as usual; any other answer sets 2, so
            // nothing is read and the status is 615.
            if (sinkBox(LNG_Get_Text(613), kiv::prompt::YesNoCancel | kiv::prompt::Question) == kiv::prompt::Yes)
                s = ORN_Init_EEPROM();
            else
                s = 2;
        }
    }
    // Two bytes for each row, so 49 parameters are read as one block of 98 bytes.
    std::vector<uint8_t> block(table.size() * 2, 0);
    if (s == 0)
        s = a.readBytes(kFirstValue, block, int32_t(block.size()), 0, err);
    // after a failed read the rows keep what they showed
    if (s == 0)
        for (size_t i = 0; i < table.size(); ++i)
            table[i].Value = shownValue(table[i], blockWord(block, int(i)));
    if (s != 0)
        return 615;
    ValuesRead = 1;
    return 614;
}

int16_t OrnService::write(const std::vector<QString>& texts, const std::vector<QString>& captions)
{
    if (Check_Parameter_Start() != 0)
        return 0;
    if (ValuesRead != 1) {
        sinkBox(LNG_Get_Text(624), Critical, QStringLiteral("cdWrite"));
        return 0;
    }
    // Rows are taken in table order up to the first invalid one. If row 3 fails, rows 0 to 2 have
    // their new values and the rest keep those already in the table; the whole block is still
    // written. Nothing is written when row 0 fails.
    size_t taken = 0;
    for (size_t i = 0; i < table.size() && i < texts.size(); ++i) {
        const RowCheck c = checkRow(table[i], captions[i], texts[i]);
        if (!c.ok) {
            sinkBox(c.message, Critical, QStringLiteral("cdWrite"));
            break;
        }
        table[i].Value = int16_t(c.value);
        ++taken;
    }
    if (taken == 0)
        return 0;
    kiv::automaton::QueueHold hold;
    auto& a = moduleAccess();
    QString err;
    int32_t r = a.address(0, err);
    if (r == 0) {
        int32_t marker = 0;
        r = a.readValue(kMarkerAddress, marker, QStringLiteral("integer"), 0, err);
        // The marker and the word after it are written only if they differ from what is expected,
        // which spares a prepared module these writes.
        if (r == 0 && marker != kMarker)
            r = a.writeValue(kMarkerAddress, kMarker, QStringLiteral("integer"), kArea, 0, err);
    }
    if (r == 0) {
        int32_t w0 = 0;
        r = a.readValue(kWordZeroAddress, w0, QStringLiteral("integer"), 0, err);
        if (r == 0 && w0 != 0)
            r = a.writeValue(kWordZeroAddress, 0, QStringLiteral("integer"), kArea, 0, err);
    }
    // unaddressed or without its marker the block is not written
    if (r == 0)
        r = ORN_Write_All(captions);
    // 622 requires that the block was written and also read back equal; an error at any step gives
    // 623.
    return r == 0 ? 622 : 623;
}

int16_t OrnService::ORN_Init_EEPROM()
{
    auto& a = moduleAccess();
    QString err;
    int32_t r = a.address(0, err);
    if (r == 0)
        r = a.writeValue(kMarkerAddress, kMarker, QStringLiteral("integer"), kArea, 0, err);
    if (r == 0)
        r = a.writeValue(kWordZeroAddress, 0, QStringLiteral("integer"), kArea, 0, err);
    for (ORN_Parameter& p : table)
        p.Value = int16_t(p.Default);
    // without the marker the defaults are not written
    if (r != 0)
        return int16_t(r);
    std::vector<QString> captions;
    // This path gets no captions from the window, so they are built with rowCaption, which also
    // made the window's labels.
    for (size_t i = 0; i < table.size(); ++i)
        captions.push_back(rowCaption(int(i), table[i]));
    return ORN_Write_All(captions);
}

int16_t OrnService::ORN_Write_All(const std::vector<QString>& captions)
{
    auto& a = moduleAccess();
    QString err;
    std::vector<uint8_t> block = valueBlock(table);
    int16_t r = a.writeBytes(kFirstValue, block, kArea, 0, err);
    if (r != 0)
        return r;
    // The read reuses the buffer that was sent, so the comparison below has to be made against the
    // table.
    r = a.readBytes(kFirstValue, block, int32_t(block.size()), 0, err);
    if (r != 0)
        return r;
    for (size_t i = 0; i < table.size(); ++i) {
        const int16_t back = blockWord(block, int(i));
        // The first differing row is reported with the value read and the value expected, and ends
        // the check with 2.
        if (back != table[i].Value) {
            const QString caption = i < captions.size() ? captions[i] : rowCaption(int(i), table[i]);
            sinkBox(LNG_Get_Text(621) + caption + QStringLiteral(": ") + QString::number(back)
                        + QStringLiteral(" <> ") + QString::number(table[i].Value),
                    Critical, QStringLiteral("cdWrite"));
            return 2;
        }
    }
    return 0;
}

} // namespace kiv::orn
