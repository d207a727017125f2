#pragma once
// The position of the bin's player pager: one page per clip, the whole width of the pager. It
// remembers its page; while a pager shows it (attached), a jump moves that pager at once.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrane::bins
{

class PageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bin's state holder")
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool attached READ isAttached WRITE setAttached NOTIFY attachedChanged)
public:
    explicit PageController(int initialPage, QObject *parent = nullptr);

    int page() const { return m_page; }
    bool isAttached() const { return m_attached; }
    void setAttached(bool attached);

    // The pager settled on a page (the user paged): remembered, no jump.
    Q_INVOKABLE void settle(int page);
    // Remembers the page and, when attached, asks the pager to show it at once (no animation).
    void jumpToPage(int page);

    // "PageController(page: 2)".
    QString toString() const;

Q_SIGNALS:
    void pageChanged();
    void attachedChanged();
    // The pager is to show this page at once.
    void jumpRequested(int page);

private:
    int m_page;
    bool m_attached = false;
};

} // namespace kestrane::bins
