#include "framework/component/OptionList.h"

#include "framework/component/StringUtils.h"

#include <algorithm>

namespace zt {

void OptionItem::printMarker(std::ostream& out, std::uint64_t indent, bool newline) const
{
    out << std::string(indent + offset, ' ') << std::string(std::max<std::uint64_t>(length, 1), '^');
    if (newline) out << "\n";
}

OptionList::OptionList(const std::string& optionText) : text(optionText)
{
    helpText.reserve(8000);
    std::vector<std::string> pieces;
    splitAtAny(text, ",", false, pieces);
    std::size_t pieceStart = 0;
    for (const std::string& piece : pieces) {
        OptionItem item;
        const std::size_t first = piece.find_first_not_of(' ');
        if (first == std::string::npos) {
            item.offset = pieceStart;
            item.length = piece.size();
        } else {
            const std::size_t last = piece.find_last_not_of(' ');
            item.offset = pieceStart + first;
            item.length = last - first + 1;
            item.text = piece.substr(first, last - first + 1);
        }
        items.push_back(std::move(item));
        pieceStart += piece.size() + 1;
    }
}

void OptionList::printTextLine(std::ostream& errors, const std::string& heading) const
{
    errors << heading << "\n    " << text << "\n";
}

OptionChoice OptionList::matchGroup(std::ostream& errors, const std::string& conflictHeading,
                                    const std::string& description, const char* const* alternatives,
                                    std::size_t count, std::int32_t defaultIndex)
{
    helpText += "    " + description;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0) helpText += " ";
        else helpText += count < 3 || i - 1 == count - 2 ? " and " : ", ";
        helpText += alternatives[i];
    }
    helpText += ".\n";

    bool conflict = false;
    const OptionItem* chosenItem = nullptr;
    std::int32_t chosen = -1;
    for (std::size_t i = 0; i < count; ++i) {
        for (OptionItem& item : items) {
            if (item.text != alternatives[i]) continue;
            item.used = true;
            if (conflict) {
                item.printMarker(errors, 4, true);
            } else if (!chosenItem) {
                chosenItem = &item;
                chosen = static_cast<std::int32_t>(i);
            } else {
                printTextLine(errors, conflictHeading);
                chosenItem->printMarker(errors, 4, true);
                item.printMarker(errors, 4, true);
                conflict = true;
                chosenItem = nullptr;
            }
        }
    }
    if (conflict) {
        ++errorCount;
        return {defaultIndex, false};
    }
    return {chosenItem ? chosen : defaultIndex, true};
}

bool OptionList::reportUnclaimed(std::ostream& errors, const std::string& heading)
{
    bool any = false;
    for (const OptionItem& item : items) {
        if (item.used) continue;
        if (!any) printTextLine(errors, heading);
        any = true;
        item.printMarker(errors, 4, true);
    }
    if (!any) return true;
    ++errorCount;
    errors << helpText;
    return false;
}

} // namespace zt
