#include "firebase/firestore/document_snapshot.h"

#include "firebase/firestore/firestore_exception.h"

namespace kestrane::firebase
{

DocumentSnapshot DocumentSnapshot::missing(QString path)
{
    DocumentSnapshot s;
    s.m_path = std::move(path);
    return s;
}

DocumentSnapshot DocumentSnapshot::existing(
    QString path, QVariantMap data, Timestamp createTime, Timestamp updateTime)
{
    DocumentSnapshot s;
    s.m_path = std::move(path);
    s.m_exists = true;
    s.m_data = std::move(data);
    s.m_createTime = createTime;
    s.m_updateTime = updateTime;
    return s;
}

DocumentSnapshot DocumentSnapshot::unreadable(
    QString path, QString error, Timestamp createTime, Timestamp updateTime)
{
    DocumentSnapshot s = existing(std::move(path), QVariantMap(), createTime, updateTime);
    s.m_error = error.isEmpty() ? QStringLiteral("unreadable document") : std::move(error);
    return s;
}

QString DocumentSnapshot::id() const
{
    return m_path.section(QLatin1Char('/'), -1);
}

const QVariantMap &DocumentSnapshot::data() const
{
    if (!m_error.isEmpty())
        throw FirestoreException(FirestoreException::Code::DataLoss,
            QStringLiteral("Document %1 cannot be read: %2").arg(m_path, m_error));
    return m_data;
}

} // namespace kestrane::firebase
