/*
 * Stores an error's text twice, as QString and as UTF-8, and reads a captured exception by
 * rethrowing it, catching the derived type before std::exception.
 */
#include "common/DescribedError.h"

DescribedError::DescribedError(QString description)
    : description_(std::move(description))
    , what_(description_.toStdString())
{
}

QString DescribedError::text(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DescribedError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}
