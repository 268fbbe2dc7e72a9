/*
 * Keeps one process-wide list of area callbacks, each tied to an owner; KeepClearRects calls them
 * all whenever asked, and an owner's destruction removes every entry it added.
 */
#include "platform/KeepClear.h"

#include <QObject>

#include <vector>

namespace patchwell {
namespace {

struct Source {
    const QObject* owner;
    KeepClearAreas areas;
};

std::vector<Source>& sources()
{
    static std::vector<Source> registered;
    return registered;
}

} // namespace

void AddKeepClearAreas(const QObject* owner, KeepClearAreas areas)
{
    if (owner == nullptr || !areas)
        return;
    sources().push_back(Source{owner, std::move(areas)});
    QObject::connect(owner, &QObject::destroyed,
                     [owner] { std::erase_if(sources(), [owner](const Source& s) { return s.owner == owner; }); });
}

QList<QRect> KeepClearRects()
{
    QList<QRect> rects;
    for (const Source& source : sources())
        for (const QRect& r : source.areas())
            if (r.isValid())
                rects.append(r);
    return rects;
}

} // namespace patchwell
