/*
 * Now() answers from one shared replaceable source, or from the system clock when none is set.
 * Each Override swaps its source in and puts the previous one back when it is destroyed.
 */
#include "platform/Clock.h"

#include <utility>

namespace patchwell::clock {
namespace {

std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> current;
    return current;
}

} // namespace

QDateTime Now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

Override::Override(std::function<QDateTime()> replacement)
    : previous_(std::exchange(source(), std::move(replacement)))
{}

Override::Override(const QDateTime& fixed)
    : Override([fixed] { return fixed; })
{}

Override::~Override()
{
    source() = std::move(previous_);
}

} // namespace patchwell::clock
