/*
 * Turns a badge scan, a name search or the Windows logon name into an operator and decides whether
 * a login is accepted. decideLogin takes the operator list and an id and returns result and
 * message as a value. The automatic re-login rests on a token file: writeAutoLoginToken seals five
 * lines of text, and takeAutoLoginToken reads them back and compares them. Both reach the file
 * through tokenFilePath, so a path set between the two calls separates them.
 */
#include "production/login/login_rules.h"

#include "factorydb/store/station_info.h"
#include "platform/protect/protect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

namespace kiv::production::login {

// Head and tail take three characters each. Without the size check "@! !@" would pass, its one
// blank serving both. On false, id keeps its old value.
bool badgeId(const QString& text, QString& id)
{
    static const QString head = QStringLiteral("@! ");
    static const QString tail = QStringLiteral(" !@");
    if (text.size() < 6 || !text.startsWith(head) || !text.endsWith(tail))
        return false;
    id = text.mid(3, text.size() - 6);
    return true;
}

BadgeScan parseBadge(const QString& buffer)
{
    BadgeScan b;
    QString t = buffer;
    // Measured before anything is cut: "@! 12 !@" with its end CR has 9 characters and passes,
    // without it 8 and fails.
    const bool longEnough = t.size() >= 9;
    if (t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    const int cr = int(t.lastIndexOf(QLatin1Char('\r')));
    if (cr >= 0)
        t = t.mid(cr + 1);
    b.text = t;
    b.valid = longEnough && badgeId(t, b.id);
    if (!b.valid)
        b.id.clear();
    return b;
}

QString Login_Format_Duration(int64_t ms)
{
    if (ms < 1000)
        return QString::number(ms) + QStringLiteral("ms");
    return QLocale::system().toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral("s");
}

bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = std::max(x.size(), y.size());
    // The size difference goes in first, so texts differing only by zero bytes at the end stay
    // unequal although missing bytes count as 0.
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char cx = i < x.size() ? uchar(x[i]) : 0;
        const unsigned char cy = i < y.size() ? uchar(y[i]) : 0;
        diff |= unsigned(cx ^ cy);
    }
    return diff == 0;
}

// An empty text is contained in every name and so yields the first operator with an id.
int findByName(const std::vector<USER_STR>& users, const QString& text)
{
    const QString t = text.toUpper();
    for (size_t i = 0; i < users.size(); ++i)
        if (!users[i].UserID.isEmpty() && users[i].Name.toUpper().contains(t))
            return int(i);
    return -1;
}

int windowsUserIndex(const std::vector<USER_STR>& users, const QString& windowsUser)
{
    const QString w = windowsUser.toUpper();
    int found = -1;
    // An empty logon name would equal an empty NachName, so it is answered before the search.
    if (w.isEmpty())
        return found;
    for (size_t i = 0; i < users.size(); ++i)
        if (!users[i].UserID.isEmpty() && users[i].NachName.toUpper() == w)
            found = int(i);
    return found;
}

QString levelName(int level)
{
    switch (level) {
    case NONE: return QStringLiteral("NONE");
    case USER: return QStringLiteral("USER");
    case CRAFTER: return QStringLiteral("CRAFTER");
    case DEVELOPER: return QStringLiteral("DEVELOPER");
    case MASTER: return QStringLiteral("MASTER");
    default: return QStringLiteral("N/A");
    }
}

// The order of the checks fixes the message: unknown id, password, then level, so a missing right
// is reported only after the password step. On those last two refusals d.user and d.found stay set
// for the caller.
LoginDecision decideLogin(const std::vector<USER_STR>* users, const QString& id, bool checkPassword,
                          const QString& password)
{
    LoginDecision d;
    if (!users) {
        d.result = 3;
        d.message = QStringLiteral("Fehler beim Lesen der Datenbank");
        return d;
    }
    // Records without an id are skipped, so an empty id finds nobody; of duplicate ids the first
    // counts.
    for (const USER_STR& u : *users)
        if (!u.UserID.isEmpty() && u.UserID == id) {
            d.user = u;
            d.found = true;
            break;
        }
    if (!d.found) {
        d.result = 5;
        d.message = QStringLiteral("User-ID ") + id + QStringLiteral(" wurde nicht gefunden.");
        return d;
    }
    if (checkPassword && !sameSecret(password, d.user.UserPW)) {
        // No phrase reveals a stored password.
        d.result = 5;
        d.wrongPassword = true;
        d.message = QStringLiteral("Passwort ist falsch!");
        return d;
    }
    if (d.user.Berechtigung < USER || d.user.Berechtigung > MASTER) {
        d.result = 5;
        d.message = d.user.Name + QStringLiteral(" hat keine Berechtigung");
        return d;
    }
    d.result = 0;
    d.message = d.user.Name + QStringLiteral(" wird eingeloggt...");
    return d;
}

namespace {
QString& tokenOverride()
{
    static QString p;
    return p;
}
const QString kTokenHead = QStringLiteral("autologin1");
} // namespace

QString tokenFilePath()
{
    if (!tokenOverride().isEmpty())
        return tokenOverride();
    return QFileInfo(kiv::protect::keyFilePath()).absolutePath() + QStringLiteral("/production_autologin.token");
}

void setTokenFilePath(const QString& path) { tokenOverride() = path; }

TokenPlace currentPlace()
{
    const auto st = kiv::factorydb::store::station();
    return {st.computerName, st.userName, kiv::factorydb::store::now()};
}

bool writeAutoLoginToken(const QString& userId, const TokenPlace& place)
{
    // The order is that of p[0] to p[4] in takeAutoLoginToken; change both together. Seconds since
    // the epoch do not depend on a time zone.
    const QString plain = QStringList{kTokenHead, userId, place.computer, place.user,
                                      QString::number(place.now.toSecsSinceEpoch())}
                              .join(QLatin1Char('\n'));
    const auto sealed = kiv::protect::protectText(plain);
    if (!sealed)
        return false;
    const QString path = tokenFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    // Until commit succeeds, QSaveFile leaves a file already at the path as it was; a failed step
    // ends the chain before that.
    return f.open(QIODevice::WriteOnly) && f.write(sealed->toUtf8()) >= 0
           && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && f.commit();
}

bool takeAutoLoginToken(const QString& userId, const TokenPlace& place)
{
    QFile f(tokenFilePath());
    if (!f.exists())
        return false;
    QByteArray raw;
    if (f.open(QIODevice::ReadOnly)) {
        raw = f.readAll();
        f.close();
    }
    // Comes before decoding and checking, so that none of the refusals below returns ahead of it.
    QFile::remove(tokenFilePath());
    const auto plain = kiv::protect::unprotectText(QString::fromUtf8(raw));
    if (!plain)
        return false;
    const QStringList p = plain->split(QLatin1Char('\n'));
    // A line break inside a field would give more than five parts and is refused here.
    if (p.size() != 5 || p[0] != kTokenHead)
        return false;
    bool ok = false;
    const qint64 made = p[4].toLongLong(&ok);
    const qint64 age = place.now.toSecsSinceEpoch() - made;
    // A token made at second 1000 passes up to second 1600; one from the future has a negative age
    // and is refused.
    if (!ok || age < 0 || age > 600)
        return false;
    // The id as the setting holds it and as the login formats it ("7" and "007").
    auto norm = [](const QString& s) {
        bool n = false;
        const int v = s.toInt(&n);
        return n ? QString::number(v) : s;
    };
    return norm(p[1]) == norm(userId) && p[2] == place.computer && p[3] == place.user;
}

} // namespace kiv::production::login
