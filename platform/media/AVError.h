// The player layer's value types: what went wrong, and where the medium stands.
#pragma once

#include <QMetaType>
#include <QString>

namespace QtAV {

enum MediaStatus
{
    UnknownMediaStatus = 0,
    NoMedia = 1,
    LoadingMedia = 2,
    LoadedMedia = 3,
    StalledMedia = 4,
    BufferingMedia = 5,
    BufferedMedia = 6,
    EndOfMedia = 7,
    InvalidMedia = 8,
};

class AVError
{
public:
    enum ErrorCode
    {
        NoError = 0,
        OpenError = 1, // the file is missing or cannot be read
        FormatError = 2, // the medium is not one the back-end can play
        NetworkError = 3, // the https transfer failed, certificate refusals included
        DecodeError = 4,
        UnsupportedUrl = 5, // neither a local file nor an https address
        UnknownError = 99,
    };

    AVError() = default;
    AVError(ErrorCode code, const QString &text)
        : m_code(code)
        , m_text(text)
    { }

    ErrorCode error() const { return m_code; }
    QString string() const { return m_text; }

private:
    ErrorCode m_code = NoError;
    QString m_text;
};

} // namespace QtAV

Q_DECLARE_METATYPE(QtAV::AVError)
Q_DECLARE_METATYPE(QtAV::MediaStatus)
