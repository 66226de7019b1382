#include "core/SenderId.h"

#include "core/RefusalLog.h"

namespace SenderId {

bool isPlain(const QString &id)
{
    if (id.isEmpty() || id.size() > kMaxDigits || id.at(0) == QLatin1Char('0'))
        return false;
    for (const QChar c : id) {
        // Not QChar::isDigit(): other scripts' digits (full-width ones among them) are no id.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isUsable(int type, const QString &sender)
{
    return isPlain(sender) || (type == 0 && sender.isEmpty());
}

QString excerpt(const QString &sender)
{
    return QStringLiteral("\"%1\" (%2 characters)").arg(RefusalLog::printableExcerpt(sender, 32)).arg(sender.size());
}

} // namespace SenderId
