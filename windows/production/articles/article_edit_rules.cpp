/*
 * Turns what the operator types or switches in the article editor into results the frame can
 * apply. The functions keep no state and touch no control: ArticleEditFrame passes in text or a
 * flag and sets its controls from the answer. For a serial number, parseSerialEntry() sorts the
 * entry into a kind, and serialEntryQuestion() gives the retry text for that kind.
 */
#include "windows/production/articles/article_edit_rules.h"

#include <cmath>

namespace kiv::production {

QString blIdDigit(const QString& text, int boxIndex, bool extended)
{
    QString t = text.toUpper();
    if (t == QStringLiteral("X"))
        return t;
    bool ok = false;
    const qulonglong v = t.trimmed().toULongLong(&ok, 16);
    t = ok ? QString::number(v, 16).toUpper() : QStringLiteral("0");
    const int value = t.toInt(&ok, 16);
    // The limits follow from the identifier width: the top digit of 11 bits (7FF) is at most 7,
    // that of 29 bits (1FFFFFFF) at most 1. "F" in box 2 becomes "7" in standard format and stays
    // "F" in extended.
    if (!extended && boxIndex == 2 && ok && value > 7)
        t = QStringLiteral("7");
    if (extended && boxIndex == 7 && ok && value > 1)
        t = QStringLiteral("1");
    return t;
}

SerialEntry parseSerialEntry(const QString& text)
{
    SerialEntry e;
    QString t = text;
    // Only a text without characters counts as Empty; blanks or a lone "N" end as NotNumeric.
    if (t.isEmpty())
        return e;
    if (t.startsWith(u'N') || t.startsWith(u'n')) {
        t.remove(0, 1);
        e.rewrite = true;
    }
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok || t.trimmed().isEmpty()) {
        e.kind = SerialEntry::Kind::NotNumeric;
        return e;
    }
    if (v < 1 || v > 16777215) {
        e.kind = SerialEntry::Kind::OutOfRange;
        return e;
    }
    e.kind = SerialEntry::Kind::Valid;
    // Fractions are rounded after the range check, so "7.6" gives 8 and "0.9" is refused.
    e.serial = int32_t(std::nearbyint(v));
    return e;
}

QString serialEntryQuestion(SerialEntry::Kind kind)
{
    switch (kind) {
    case SerialEntry::Kind::Empty:
        return QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?");
    case SerialEntry::Kind::NotNumeric:
        return QStringLiteral("Eingegebene Seriennummer ist keine Zahl! Nochmals versuchen?");
    case SerialEntry::Kind::OutOfRange:
        return QStringLiteral("Eingegebene Seriennummer ist nicht im gültigen Bereich von 1 - 2^24!  Nochmals versuchen?");
    case SerialEntry::Kind::Valid:
        break;
    }
    return {};
}

QString serialEntryPrompt()
{
    return QStringLiteral("Geben Sie die nächste Seriennummer ein:\r\n\r\nZum Ändern der Seriennummer des "
                          "angeschlossenen, bereits beschriebenen Moduls schreiben Sie vor die Zahl ein 'N'. "
                          "Ändern Sie nur falls wirklich notwendig.");
}

FlashFields flashFields(int16_t programmDisable)
{
    if (programmDisable != 0)
        return {false, true};
    return {true, false};
}

std::optional<int32_t> kivCodesColour(int position)
{
    // Read as 0x00BBGGRR this is red 255 with green and blue 192, a light red.
    if (position == 0)
        return 0xC0C0FF;
    return std::nullopt;
}

QString newArticleHint()
{
    return QStringLiteral("Wenn ein neuer Artikel angelegt werden soll, bitte zuerst unten auf den Button 'Neu' "
                          "klicken und den Assistenten ausführen! [Außer man weiß was man tut]");
}

} // namespace kiv::production
