/*
 * Implements the text-list operations. TStrings builds every general operation (adding, moving,
 * name=value lookup, line text, delimited text, streams, files and filer streaming) on a few
 * per-item calls: Get, GetObject, Put, PutObject, Insert, Delete, Clear and GetCount. TStringList
 * supplies those calls over a vector of heap items it owns, and adds a sorted mode kept in order
 * by binary search with a duplicates rule. Each change in a TStringList is bracketed by Changing
 * and Changed, which fire only outside an update. BeginUpdate and EndUpdate switch the update
 * state only at the outermost level, so a batch raises one pair of events.
 */
#include "platform/vcl/StringList.h"

#include "platform/vcl/Filer.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <memory>
#include <numeric>

namespace vcl {

namespace {

constexpr const char* StrIndexError = "List index out of bounds (%d)";
constexpr const char* StrSortedError = "Operation not allowed on sorted list";
constexpr const char* StrDuplicateError = "String list does not allow duplicates";

// Unquoted delimited text ends a line at a blank or a control character.
bool StrIsSeparatorBlank(char c) {
    // The cast to unsigned char keeps bytes above 127, such as parts of UTF-8 text, from counting
    // as blanks; as signed chars they would be negative and so below ' '.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

// ---- TStrings ---------------------------------------------------------------------------------------

void TStrings::Error(const char* message, int32_t data) const {
    // Only the first "%d" is replaced by data; messages without one drop it. This always throws.
    std::string text(message);
    auto at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(data));
    throw EStringListError(text);
}

// Put keeps the line's object by deleting and reinserting it with the new text.
void TStrings::Put(int32_t index, const std::string& s) {
    TObject* obj = GetObject(index);
    Delete(index);
    InsertObject(index, s, obj);
}

void TStrings::InsertObject(int32_t index, const std::string& s, TObject* obj) {
    Insert(index, s);
    PutObject(index, obj);
}

int32_t TStrings::Add(const std::string& s) {
    int32_t index = GetCount();
    Insert(index, s);
    return index;
}

int32_t TStrings::AddObject(const std::string& s, TObject* obj) {
    int32_t index = Add(s);
    PutObject(index, obj);
    return index;
}

void TStrings::AddStrings(TStrings* strings) {
    if (!strings)
        return;
    WithUpdate(this, [&] {
        // Read the count once: adding a list to itself must not run forever.
        int32_t n = strings->GetCount();
        for (int32_t i = 0; i < n; ++i)
            AddObject(strings->Get(i), strings->GetObject(i));
    });
}

void TStrings::Assign(TPersistent* source) {
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        // Assigning a list to itself returns at once; otherwise Clear would empty the source
        // before AddStrings copied it.
        if (strings == this)
            return;
        WithUpdate(this, [&] {
            Clear();
            AddStrings(strings);
        });
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::Exchange(int32_t index1, int32_t index2) {
    WithUpdate(this, [&] {
        // The first line's text and object are saved before Put overwrites them.
        std::string s = Get(index1);
        TObject* obj = GetObject(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, s);
        PutObject(index2, obj);
    });
}

void TStrings::Move(int32_t curIndex, int32_t newIndex) {
    if (curIndex == newIndex)
        return;
    WithUpdate(this, [&] {
        std::string s = Get(curIndex);
        TObject* obj = GetObject(curIndex);
        // The check comes before Delete: after the delete the count drops by one, so newIndex must
        // be below the old count. For example, Move(0, 2) on three lines puts the first line last.
        if (newIndex < 0 || newIndex >= GetCount())
            Error(StrIndexError, newIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, obj);
    });
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
    return AnsiCompareText(a, b);
}

int32_t TStrings::IndexOf(const std::string& s) const {
    int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int32_t TStrings::IndexOfName(const std::string& name) const {
    int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        std::string s = Get(i);
        // A line without the separator never matches. The name is compared through CompareStrings,
        // which is case-insensitive in this base class.
        size_t at = s.find(FNameValueSeparator);
        if (at != std::string::npos && CompareStrings(s.substr(0, at), name) == 0)
            return i;
    }
    return -1;
}

int32_t TStrings::IndexOfObject(TObject* obj) const {
    int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (GetObject(i) == obj)
            return i;
    return -1;
}

// Unlike IndexOf, this compares bytes exactly, so case differences count.
bool TStrings::Equals(TStrings* strings) const {
    if (!strings)
        return false;
    int32_t n = GetCount();
    if (n != strings->GetCount())
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (Get(i) != strings->Get(i))
            return false;
    return true;
}

std::string TStrings::GetNames(int32_t index) const {
    std::string s = Get(index);
    size_t at = s.find(FNameValueSeparator);
    return at == std::string::npos ? std::string() : s.substr(0, at);
}

std::string TStrings::GetValues(const std::string& name) const {
    int32_t i = IndexOfName(name);
    return i < 0 ? std::string() : GetValueFromIndex(i);
}

void TStrings::SetValues(const std::string& name, const std::string& value) {
    int32_t i = IndexOfName(name);
    // An empty value removes the name's line, and does nothing when the name is absent. A
    // non-empty value replaces the existing line or adds "name=value".
    if (!value.empty()) {
        if (i < 0)
            Add(name + FNameValueSeparator + value);
        else
            Put(i, name + FNameValueSeparator + value);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStrings::GetValueFromIndex(int32_t index) const {
    std::string s = Get(index);
    size_t at = s.find(FNameValueSeparator);
    // The value is everything after the first separator, so for "a=b=c" the name is "a" and the
    // value is "b=c".
    return at == std::string::npos ? std::string() : s.substr(at + 1);
}

void TStrings::SetValueFromIndex(int32_t index, const std::string& value) {
    // An empty value deletes the line at index. A negative index adds "=value", a line with an
    // empty name.
    if (value.empty()) {
        Delete(index);
        return;
    }
    std::string name = index >= 0 && index < GetCount() ? GetNames(index) : std::string();
    if (index < 0)
        Add(name + FNameValueSeparator + value);
    else
        Put(index, name + FNameValueSeparator + value);
}

// Every line, the last included, ends with '\n': no lines give "", and ["a"] gives "a\n".
std::string TStrings::GetText() const {
    std::string out;
    int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        out += Get(i);
        out += '\n';
    }
    return out;
}

void TStrings::SetText(const std::string& text) {
    WithUpdate(this, [&] {
        Clear();
        size_t start = 0, i = 0, n = text.size();
        while (i < n) {
            char c = text[i];
            if (c == '\n' || c == '\r') {
                Add(text.substr(start, i - start));
                // CR LF counts as one break, while a lone CR or LF is one break each. So "a\r\nb"
                // gives "a","b" and "a\n\nb" gives "a","","b".
                i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
                start = i;
            } else {
                ++i;
            }
        }
        // Text after the last break becomes a last line, but a text ending in a break adds no
        // empty line, so SetText(GetText()) gives back the same lines.
        if (start < n)
            Add(text.substr(start));
    });
}

std::string TStrings::JoinDelimited(char delimiter, char quoteChar) const {
    int32_t n = GetCount();
    // A single empty line is written as two quote characters; an empty result would read back as
    // no lines at all.
    if (n == 1 && Get(0).empty())
        return std::string(2, quoteChar);
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        std::string s = Get(i);
        // A line is quoted when it holds a blank, a control character, the quote character or the
        // delimiter. With ',' and '"', the line a b is written as "a b".
        bool quote = std::any_of(s.begin(), s.end(), [=](char c) {
            return StrIsSeparatorBlank(c) || c == quoteChar || c == delimiter;
        });
        if (i > 0)
            out += delimiter;
        out += quote ? AnsiQuotedStr(s, quoteChar) : s;
    }
    return out;
}

std::string TStrings::GetDelimitedText() const {
    return JoinDelimited(FDelimiter, FQuoteChar);
}

void TStrings::SplitDelimited(const std::string& text, char delimiter, char quoteChar) {
    WithUpdate(this, [&] {
        Clear();
        size_t p = 0, n = text.size();
        auto skipBlanks = [&] {
            while (p < n && StrIsSeparatorBlank(text[p]))
                ++p;
        };
        skipBlanks();
        while (p < n) {
            std::string s;
            if (text[p] == quoteChar) {
                // The loop relies on AnsiExtractQuotedStr moving p past the quoted part.
                s = AnsiExtractQuotedStr(text, p, quoteChar);
            } else {
                size_t start = p;
                // An unquoted item also ends at a blank, so "a b,c" gives three lines: "a", "b",
                // "c".
                while (p < n && !StrIsSeparatorBlank(text[p]) && text[p] != delimiter)
                    ++p;
                s = text.substr(start, p - start);
            }
            Add(s);
            skipBlanks();
            if (p < n && text[p] == delimiter) {
                // A delimiter at the very end stands for one more, empty line.
                if (p + 1 == n)
                    Add(std::string());
                ++p;
                skipBlanks();
            }
        }
    });
}

void TStrings::SetDelimitedText(const std::string& text) {
    SplitDelimited(text, FDelimiter, FQuoteChar);
}

std::string TStrings::GetCommaText() const {
    return JoinDelimited(',', '"');
}

void TStrings::SetCommaText(const std::string& text) {
    SplitDelimited(text, ',', '"');
}

void TStrings::BeginUpdate() {
    // The state changes while the count is still 0, so that the list can still report "changing".
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // Extra EndUpdate calls at count 0 are ignored. The state changes back only when the outermost
    // update ends.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream* stream) {
    // Loading starts at the stream's current position, not at its start. When nothing is left, the
    // list is cleared.
    int64_t size = stream->GetSize() - stream->GetPosition();
    std::string text;
    if (size > 0) {
        // ReadBuffer and WriteBuffer take an int32_t count, hence the limit here and in
        // SaveToStream.
        if (size > int64_t(INT32_MAX))
            throw EOutOfMemory("Text too large to load");
        text.resize(static_cast<size_t>(size));
        stream->ReadBuffer(text.data(), static_cast<int32_t>(size));
    }
    SetText(text);
}

void TStrings::SaveToStream(TStream* stream) const {
    std::string text = GetText();
    if (text.size() > size_t(INT32_MAX))
        throw EWriteError("Stream write error");
    stream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
    // The share mode is accepted by TFileStream and ignored.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    // SaveFileSafely replaces the file whole. If SaveToStream throws, the old file stays as it
    // was.
    SaveFileSafely(fileName, [this](TStream& stream) { SaveToStream(&stream); });
}

// ---- TStringList ------------------------------------------------------------------------------------

TStringList::~TStringList() {
    // No change events from a list that is going away.
    FOnChange = nullptr;
    FOnChanging = nullptr;
    // The list owns its items; the objects they point to are not deleted.
    for (TStringItem* item : FList)
        delete item;
}

void TStringList::CheckIndex(int32_t index) const {
    if (index < 0 || index >= GetCount())
        Error(StrIndexError, index);
}

void TStringList::CheckNotSorted() const {
    if (FSorted)
        Error(StrSortedError, 0);
}

void TStringList::Changing() {
    // SetUpdateState calls this from BeginUpdate before the count rises and from EndUpdate after
    // it falls to 0, so the batch's own pair of events still fires while single changes inside it
    // stay silent.
    if (GetUpdateCount() == 0 && FOnChanging)
        FOnChanging(this);
}

void TStringList::Changed() {
    if (GetUpdateCount() == 0 && FOnChange)
        FOnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
    return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

std::string TStringList::Get(int32_t index) const {
    CheckIndex(index);
    return FList[size_t(index)]->FString;
}

TObject* TStringList::GetObject(int32_t index) const {
    CheckIndex(index);
    return FList[size_t(index)]->FObject;
}

void TStringList::Put(int32_t index, const std::string& s) {
    // Replacing text could break a sorted list's order, so Put is refused there. PutObject is
    // allowed, because the order depends only on the strings.
    CheckNotSorted();
    CheckIndex(index);
    Changing();
    FList[size_t(index)]->FString = s;
    Changed();
}

void TStringList::PutObject(int32_t index, TObject* obj) {
    CheckIndex(index);
    Changing();
    FList[size_t(index)]->FObject = obj;
    Changed();
}

void TStringList::InsertItem(int32_t index, const std::string& s, TObject* obj) {
    Changing();
    // The unique_ptr frees the item if the vector insert throws. Ownership passes to the vector
    // only once it holds the pointer.
    auto item = std::make_unique<TStringItem>(TStringItem{s, obj});
    FList.insert(FList.begin() + index, item.get());
    item.release();
    Changed();
}

void TStringList::Insert(int32_t index, const std::string& s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int32_t index, const std::string& s, TObject* obj) {
    CheckNotSorted();
    // Inserting at index == count appends.
    if (index < 0 || index > GetCount())
        Error(StrIndexError, index);
    InsertItem(index, s, obj);
}

void TStringList::Delete(int32_t index) {
    CheckIndex(index);
    Changing();
    delete FList[size_t(index)];
    FList.erase(FList.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list raises no events.
    if (FList.empty())
        return;
    Changing();
    for (TStringItem* item : FList)
        delete item;
    FList.clear();
    Changed();
}

int32_t TStringList::Add(const std::string& s) {
    return AddObject(s, nullptr);
}

int32_t TStringList::AddObject(const std::string& s, TObject* obj) {
    int32_t index;
    // A sorted list ignores the caller's position. Find gives the insertion point, or the first
    // equal line: dupIgnore returns that line's index without adding, dupError throws, and
    // dupAccept inserts before the equal lines.
    if (!FSorted) {
        index = GetCount();
    } else if (Find(s, index)) {
        switch (FDuplicates) {
        case dupIgnore:
            return index;
        case dupError:
            Error(StrDuplicateError, 0);
        case dupAccept:
            break;
        }
    }
    InsertItem(index, s, obj);
    return index;
}

void TStringList::Exchange(int32_t index1, int32_t index2) {
    // Swapping two lines would leave a sorted list unsorted, and its searches wrong.
    CheckNotSorted();
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(FList[size_t(index1)], FList[size_t(index2)]);
    Changed();
}

void TStringList::Move(int32_t curIndex, int32_t newIndex) {
    if (curIndex == newIndex)
        return;
    CheckNotSorted();
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    Changing();
    TStringItem* item = FList[size_t(curIndex)];
    FList.erase(FList.begin() + curIndex);
    FList.insert(FList.begin() + newIndex, item);
    Changed();
}

bool TStringList::Find(const std::string& s, int32_t& index) const {
    // This is a binary search for the lowest index whose line compares not less than s, and it
    // needs the list ordered by CompareStrings. On a match, hi still moves left, so the first of
    // equal lines is found. In ["a","b","b","c"], Find("b") gives 1 and true; Find("bb") gives 3
    // and false.
    int32_t lo = 0, hi = GetCount() - 1;
    bool found = false;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int c = CompareStrings(FList[size_t(mid)]->FString, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    index = lo;
    return found;
}

int32_t TStringList::IndexOf(const std::string& s) const {
    // An unsorted list is searched line by line; a sorted one uses Find's binary search.
    if (!FSorted)
        return TStrings::IndexOf(s);
    int32_t index;
    return Find(s, index) ? index : -1;
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int32_t a, int32_t b) {
        return list->CompareStrings(list->FList[size_t(a)]->FString, list->FList[size_t(b)]->FString);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // Sort does nothing on an already sorted list; SetSorted and SetCaseSensitive depend on this.
    if (FSorted || FList.size() < 2)
        return;
    // Sort a permutation, so that compare always sees the list as it was.
    std::vector<int32_t> order(FList.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps equal lines in their existing order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return compare(this, a, b) < 0; });
    // Events start only after sorting, so a compare that throws leaves the list unchanged and
    // raises no event.
    Changing();
    std::vector<TStringItem*> sorted;
    sorted.reserve(FList.size());
    for (int32_t i : order)
        sorted.push_back(FList[size_t(i)]);
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool value) {
    if (FSorted == value)
        return;
    // Sort runs before FSorted is set, because it returns at once on a sorted list.
    if (value)
        Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (!SetIfChanged(FCaseSensitive, value))
        return;
    // The new comparison can change the order Find relies on, so the list is re-sorted. FSorted is
    // cleared first to let Sort run.
    if (FSorted) {
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

void TStrings::DefineProperties(TFiler* filer) {
    // Only the strings are written, as a list under "Strings", not their objects. The last
    // argument is true only when the list has lines.
    filer->DefineProperty(
        "Strings",
        [this](TReader* reader) {
            WithUpdate(this, [&] {
                // Reading replaces the lines. On a sorted list, Add places each line by the sort
                // and applies the duplicates rule.
                Clear();
                reader->ReadListBegin();
                while (!reader->EndOfList())
                    Add(reader->ReadString());
                reader->ReadListEnd();
            });
        },
        [this](TWriter* writer) {
            writer->WriteListBegin();
            for (int32_t i = 0; i < GetCount(); ++i)
                writer->WriteString(Get(i));
            writer->WriteListEnd();
        },
        GetCount() > 0);
}

} // namespace vcl
