/*
 * Appends each row, or with sorting scans from sortStart (negative counts as 0) for the first
 * greater text and inserts before it; SetData rejects bad indexes with -1.
 */
#include "ui/ssItemList.h"

#include "base/ssString.h"

int ssItemList::Add(const char16_t* text, bool sorted, int sortStart)
{
    ssListItem item;
    item.text = text != nullptr ? text : u"";
    const int count = Count() + 1;
    int at = count - 1;
    // Sorting needs a row at or past sortStart: with sortStart 2 and one row present, count is 2,
    // so the new row just appends at index 1.
    if (sorted && count > sortStart) {
        for (int i = sortStart < 0 ? 0 : sortStart; i < count - 1; ++i) {
            if (WStrCmp(m_Items[static_cast<size_t>(i)].text.c_str(), item.text.c_str()) > 0) {
                at = i;
                break;
            }
        }
    }
    m_Items.insert(m_Items.begin() + at, std::move(item));
    return at;
}

int ssItemList::SetData(int index, uint32_t data)
{
    if (!Valid(index))
        return -1;
    m_Items[static_cast<size_t>(index)].data = data;
    return 0;
}
