// The rows of a list box or the items of a selector: owned UTF-16 texts
// with a 32-bit item datum each, with optional sorted insertion after a
// number of leading rows kept in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ssListItem {
    std::u16string text;
    uint32_t data = 0;
};

class ssItemList {
public:
    // Appends, or with `sorted` inserts before the first row from
    // `sortStart` on whose text is greater (UTF-16 code-unit order; equal
    // texts go after). Returns the index.
    int Add(const char16_t* text, bool sorted, int sortStart);
    void Clear() { m_Items.clear(); }
    int Count() const { return static_cast<int>(m_Items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    // -1 for an index out of range.
    int SetData(int index, uint32_t data);
    // 0 for an index out of range.
    uint32_t Data(int index) const { return Valid(index) ? m_Items[static_cast<size_t>(index)].data : 0; }
    const char16_t* Text(int index) const
    {
        return Valid(index) ? m_Items[static_cast<size_t>(index)].text.c_str() : u"";
    }

private:
    std::vector<ssListItem> m_Items;
};

constexpr int ssTabStopCount = 16;
