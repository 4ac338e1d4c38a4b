#pragma once

#include <QHash>
#include <QObject>
#include <QRegion>

class QWidget;

namespace vx::test {

// The paints that watched widgets receive: how many, and all that they covered.
class Paints : public QObject {
public:
    void watch(QWidget* widget);
    int count(const QObject* widget) const { return m_counts.value(widget); }
    QRegion painted(const QObject* widget) const { return m_painted.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<const QObject*, int> m_counts;
    QHash<const QObject*, QRegion> m_painted;
};

} // namespace vx::test
