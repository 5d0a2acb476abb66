/*
 * Runs string.find, match, gmatch and gsub on a backtracking matcher that charges its work to a
 * step counter. Each entry point fills a PatternMatcher in its own frame with BeginMatcher, then
 * calls Match at one start position after another, with Restart before each attempt; captures and
 * recursion depth are reset there, but the step count is not. Match walks the pattern and hands
 * repetitions and captures to helpers that call Match again for the rest, so a null result makes
 * the caller try its next choice. Results reach Lua through PushCapture, and
 * InstallBoundedPatterns puts the functions into the string table.
 */
#include "script/luaBoundedPatterns.h"

#include "script/luaScriptGuard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <lua.hpp>

// Everything here may leave through a Lua error (a longjmp): no object with a destructor lives in
// these frames.
namespace {
constexpr int kMaxPatternCaptures = 32;   // Lua's LUA_MAXCAPTURES
constexpr int kMaxPatternRecursion = 200; // Lua's limit on the matcher's recursion
constexpr char kPatternEscape = '%';
// A pattern with none of these characters can only match itself, which lets find use a plain text
// search. A ']' is missing because it means nothing without a '[' before it.
constexpr const char kPatternSpecials[] = "^$*+?.([%-";
// Steps between two asks of the guard (a clock read each).
constexpr int64_t kPatternStepsPerCheck = int64_t(1) << 14;
// Bytes compared as one step when a literal text is searched or a capture is matched again.
constexpr size_t kBytesPerCompareStep = 64;
// Capture lengths that are no lengths.
constexpr ptrdiff_t kCaptureOpen = -1;
// Both markers are negative, so a test for length < 0 tells them from real lengths, including the
// zero of an empty capture.
constexpr ptrdiff_t kCapturePosition = -2;

struct PatternCapture {
    const char* start;
    ptrdiff_t length;
};

// Lives for one call from Lua and owns nothing. The text pointers point into Lua strings, which
// must stay on the stack or in upvalues for as long as the matcher is used. Only the first
// captureCount entries of captures are meaningful.
struct PatternMatcher {
    lua_State* L;
    luaScriptGuard* guard; // null: counted against the default limit only
    const char* subjectBegin;
    const char* subjectEnd;
    const char* patternEnd;
    int64_t steps;
    int64_t stepLimit;
    // The value of steps at which Checkpoint runs next, so that CountSteps needs just one
    // comparison.
    int64_t nextCheck;
    int recursion;
    int captureCount;
    PatternCapture captures[kMaxPatternCaptures];
};

// Where char is signed, a byte such as 0xE9 would be negative: outside what the ctype functions
// accept, and in the wrong order for the ranges of a set.
int Byte(char c) {
    return static_cast<unsigned char>(c);
}

void Checkpoint(PatternMatcher& m) {
    // The limit itself is still allowed; the first step beyond it ends the call.
    if (m.steps > m.stepLimit) {
        if (m.guard)
            m.guard->StopFromC(m.L, luaScriptStop::PatternSteps);
        luaL_error(m.L, "pattern too complex");
    }
    if (m.guard)
        m.guard->CheckFromC(m.L);
    m.nextCheck = m.steps + kPatternStepsPerCheck;
    // Brings the next check forward when the limit comes first. With a limit of 20000, the check
    // at step 16384 would set 32768, so 20001 is set instead and the overrun is noticed at once.
    if (m.nextCheck > m.stepLimit)
        m.nextCheck = m.stepLimit + 1;
}

void CountSteps(PatternMatcher& m, int64_t steps = 1) {
    m.steps += steps;
    if (m.steps >= m.nextCheck)
        Checkpoint(m);
}

void BeginMatcher(PatternMatcher& m, lua_State* L, const char* subject, size_t subjectLength,
                  const char* pattern, size_t patternLength) {
    m.L = L;
    m.guard = luaScriptGuard::Of(L);
    m.subjectBegin = subject;
    m.subjectEnd = subject + subjectLength;
    m.patternEnd = pattern + patternLength;
    m.steps = 0;
    const int64_t limit = m.guard ? m.guard->GetLimits().maxPatternSteps : kDefaultScriptPatternStepLimit;
    // A limit of zero or less means no limit. One below the largest value leaves room for the
    // stepLimit + 1 in Checkpoint.
    m.stepLimit = limit > 0 ? limit : std::numeric_limits<int64_t>::max() - 1;
    // Zero makes even the count of no steps below reach Checkpoint, which then sets the first real
    // threshold.
    m.nextCheck = 0;
    m.recursion = 0;
    m.captureCount = 0;
    CountSteps(m, 0); // a stopped run stops here
}

// A new attempt at another position: no captures, the recursion at its start.
void Restart(PatternMatcher& m) {
    // steps is left alone on purpose: the limit covers all the attempts of a call together, not
    // each one.
    m.captureCount = 0;
    m.recursion = 0;
}

// The end of the character class starting at `p` (a single character, "%x" or a set "[...]").
const char* ClassEnd(PatternMatcher& m, const char* p) {
    const char c = *p++;
    if (c == kPatternEscape) {
        if (p >= m.patternEnd)
            luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c != '[')
        return p;
    if (p < m.patternEnd && *p == '^')
        ++p;
    // The first member is taken as it is, so "[]]" holds a ']'.
    bool first = true;
    while (first || p >= m.patternEnd || *p != ']') {
        if (p >= m.patternEnd)
            luaL_error(m.L, "malformed pattern (missing ']')");
        first = false;
        // An escaped character is skipped with its '%', so in "[%]]" the first ']' is a member and
        // the second one closes the set.
        if (*p++ == kPatternEscape && p < m.patternEnd)
            ++p;
    }
    return p + 1;
}

// The case of the letter selects the class or its complement. For "%D" and '7', the lookup under
// 'd' gives true and the upper case turns it into false.
bool InNamedClass(int c, int name) {
    bool in;
    switch (std::tolower(name)) {
    case 'a':
        in = std::isalpha(c);
        break;
    case 'c':
        in = std::iscntrl(c);
        break;
    case 'd':
        in = std::isdigit(c);
        break;
    case 'g':
        in = std::isgraph(c);
        break;
    case 'l':
        in = std::islower(c);
        break;
    case 'p':
        in = std::ispunct(c);
        break;
    case 's':
        in = std::isspace(c);
        break;
    case 'u':
        in = std::isupper(c);
        break;
    case 'w':
        in = std::isalnum(c);
        break;
    case 'x':
        in = std::isxdigit(c);
        break;
    case 'z':
        in = c == 0;
        break;
    default:
        // Returns before the complement is applied, so an escaped upper case letter that names no
        // class also matches just itself.
        return name == c; // an escaped character stands for itself
    }
    return std::isupper(name) ? !in : in;
}

// `set` points at the '[', `close` at its ']'.
bool InSet(int c, const char* set, const char* close) {
    const char* p = set + 1;
    bool complement = false;
    if (*p == '^') {
        complement = true;
        ++p;
    }
    for (; p < close; ++p) {
        // ClassEnd has already stepped over escaped characters in the same way, so the one after
        // '%' lies before `close`.
        if (*p == kPatternEscape) {
            ++p;
            if (InNamedClass(c, Byte(*p)))
                return !complement;
        } else if (p[1] == '-' && p + 2 < close) {
            if (Byte(p[0]) <= c && c <= Byte(p[2]))
                return !complement;
            // Leaves p on the upper bound; the loop's own increment then moves past it.
            p += 2;
        } else if (Byte(*p) == c) {
            return !complement;
        }
    }
    return complement;
}

// Whether the character at `s` matches the class [p, classEnd).
bool MatchesOne(const PatternMatcher& m, const char* s, const char* p, const char* classEnd) {
    // Nothing matches at the end of the subject, not even '.', and this is what stops the loops in
    // MatchLongest and MatchShortest there.
    if (s >= m.subjectEnd)
        return false;
    const int c = Byte(*s);
    switch (*p) {
    case '.':
        return true;
    case kPatternEscape:
        return InNamedClass(c, Byte(p[1]));
    case '[':
        // classEnd is one past the item, so the set's ']' is the character before it.
        return InSet(c, p, classEnd - 1);
    default:
        return Byte(*p) == c;
    }
}

const char* Match(PatternMatcher& m, const char* s, const char* p);

// "%bxy": from an x to its balancing y.
const char* MatchBalanced(PatternMatcher& m, const char* s, const char* p) {
    // `p` points at the x, behind the "%b", and both characters must be there before they are
    // read.
    if (p + 1 >= m.patternEnd)
        luaL_error(m.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= m.subjectEnd || *s != p[0])
        return nullptr;
    const char open = p[0];
    const char close = p[1];
    int depth = 1;
    while (++s < m.subjectEnd) {
        CountSteps(m);
        // The closing character is tested first, so when x and y are the same the next occurrence
        // ends the match instead of nesting. For "(a(b)c)" the depth goes 1, 2, 1, 0 and the
        // result is one past the last bracket.
        if (*s == close) {
            if (--depth == 0)
                return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// As many as possible, then fewer until the rest matches.
const char* MatchLongest(PatternMatcher& m, const char* s, const char* p, const char* classEnd) {
    // An item takes exactly one character, so giving one back is just a smaller count. For "a*ab"
    // on "aab" the count reaches 2, "ab" fails at the end, and with a count of 1 it matches.
    ptrdiff_t count = 0;
    while (MatchesOne(m, s + count, p, classEnd)) {
        ++count;
        CountSteps(m);
    }
    for (; count >= 0; --count) {
        if (const char* end = Match(m, s + count, classEnd + 1))
            return end;
        CountSteps(m);
    }
    return nullptr;
}

// As few as possible, more until the rest matches.
const char* MatchShortest(PatternMatcher& m, const char* s, const char* p, const char* classEnd) {
    // The rest is tried before another character is taken, so zero repetitions come first. The
    // loop ends at the latest at the end of the subject, where MatchesOne fails.
    for (;;) {
        if (const char* end = Match(m, s, classEnd + 1))
            return end;
        if (!MatchesOne(m, s, p, classEnd))
            return nullptr;
        ++s;
        CountSteps(m);
    }
}

// `kind` is stored as the length: kCaptureOpen until the matching ')' is reached, or
// kCapturePosition for "()", which needs no closing.
const char* OpenCapture(PatternMatcher& m, const char* s, const char* p, ptrdiff_t kind) {
    if (m.captureCount >= kMaxPatternCaptures)
        luaL_error(m.L, "too many captures");
    m.captures[m.captureCount] = {s, kind};
    ++m.captureCount;
    const char* end = Match(m, s, p);
    // The rest of the pattern has failed with this capture, so its slot is given back before the
    // caller tries another way.
    if (!end)
        --m.captureCount;
    return end;
}

const char* CloseCapture(PatternMatcher& m, const char* s, const char* p) {
    // Brackets nest, so a ')' belongs to the latest capture still open. In "((a)b)" the first ')'
    // closes capture 2; the second finds that one closed and goes back to capture 1.
    int open = m.captureCount - 1;
    while (open >= 0 && m.captures[open].length != kCaptureOpen)
        --open;
    if (open < 0)
        luaL_error(m.L, "invalid pattern capture");
    m.captures[open].length = s - m.captures[open].start;
    const char* end = Match(m, s, p);
    // Opened again, so that a retry from an earlier choice can close it at a different place.
    if (!end)
        m.captures[open].length = kCaptureOpen;
    return end;
}

int CheckedCaptureIndex(PatternMatcher& m, int digit) {
    const int index = digit - '1';
    // "%0" gives index -1 and is refused here, and so is a capture used inside itself as in
    // "(%1)", since its length is not known yet.
    if (index < 0 || index >= m.captureCount || m.captures[index].length == kCaptureOpen)
        luaL_error(m.L, "invalid capture index %%%d", index + 1);
    return index;
}

// "%1" to "%9": the text of an earlier capture again.
const char* MatchCaptureAgain(PatternMatcher& m, const char* s, int digit) {
    const PatternCapture& capture = m.captures[CheckedCaptureIndex(m, digit)];
    if (capture.length < 0)
        return nullptr; // a position capture holds no text
    const size_t length = size_t(capture.length);
    // Counted before the comparison and by its size, so repeating a long capture is not one cheap
    // step: 200 bytes count as 200 / 64 + 1 = 4.
    CountSteps(m, int64_t(length / kBytesPerCompareStep) + 1);
    // The remaining length is tested first, which keeps memcmp from reading past the subject. An
    // empty capture matches anywhere and consumes nothing.
    if (size_t(m.subjectEnd - s) >= length && std::memcmp(capture.start, s, length) == 0)
        return s + length;
    return nullptr;
}

// The end of a match of [p, patternEnd) at `s`, or null.
const char* Match(PatternMatcher& m, const char* s, const char* p) {
    // Errors leave without the decrement at the end, which does no harm because the matcher is
    // given up with the call.
    if (++m.recursion > kMaxPatternRecursion)
        luaL_error(m.L, "pattern too complex");
    // Items without a choice are handled by going round this loop, so a long plain pattern uses
    // one level of recursion. Branches that leave with break have already matched the whole rest
    // through a nested Match; those that continue may have set s to null, which ends the loop.
    while (s && p < m.patternEnd) {
        CountSteps(m);
        if (*p == '(') {
            s = p + 1 < m.patternEnd && p[1] == ')' ? OpenCapture(m, s, p + 2, kCapturePosition)
                                                    : OpenCapture(m, s, p + 1, kCaptureOpen);
            break;
        }
        if (*p == ')') {
            s = CloseCapture(m, s, p + 1);
            break;
        }
        // Only as the last character of the pattern is '$' an anchor; elsewhere it falls through
        // and matches itself.
        if (*p == '$' && p + 1 == m.patternEnd) {
            s = s == m.subjectEnd ? s : nullptr;
            break;
        }
        // A '%' at the very end skips this block and gets its error from ClassEnd.
        if (*p == kPatternEscape && p + 1 < m.patternEnd) {
            const char next = p[1];
            if (next == 'b') {
                s = MatchBalanced(m, s, p + 2);
                // Past '%', 'b' and the two delimiters. If the balanced match failed, s is null
                // and p is not used again.
                p += 4;
                continue;
            }
            if (next == 'f') {
                p += 2;
                if (p >= m.patternEnd || *p != '[')
                    luaL_error(m.L, "missing '[' after '%%f' in pattern");
                const char* classEnd = ClassEnd(m, p);
                // Both ends of the subject count as a zero byte, so "%f[%w]" can match before a
                // word at the very start and "%f[%W]" after one at the very end. The subject
                // begins at its true start even when the search starts later, so s[-1] is the real
                // character before.
                const int before = s == m.subjectBegin ? 0 : Byte(s[-1]);
                const int at = s < m.subjectEnd ? Byte(*s) : 0;
                // A frontier is the step from outside the set to inside it; s stays where it is
                // because no character is consumed.
                if (InSet(before, p, classEnd - 1) || !InSet(at, p, classEnd - 1))
                    s = nullptr;
                p = classEnd;
                continue;
            }
            if (std::isdigit(Byte(next))) {
                s = MatchCaptureAgain(m, s, Byte(next));
                p += 2;
                continue;
            }
        }
        const char* classEnd = ClassEnd(m, p);
        // The zero stands for no suffix, as it equals none of the suffixes tested below.
        const char suffix = classEnd < m.patternEnd ? *classEnd : '\0';
        if (!MatchesOne(m, s, p, classEnd)) {
            if (suffix == '*' || suffix == '?' || suffix == '-') {
                p = classEnd + 1; // none of it is a match too
                continue;
            }
            // No suffix, or a '+', needs at least one match of the item.
            s = nullptr;
            break;
        }
        if (suffix == '?') {
            // Taking the character is tried first. For "a?a" on "a" that leaves nothing for the
            // second 'a', so the item is then skipped and the match succeeds.
            if (const char* end = Match(m, s + 1, classEnd + 1)) {
                s = end;
                break;
            }
            p = classEnd + 1;
            continue;
        }
        if (suffix == '+') {
            // The first of the required repetitions was matched above, so the rest is handled as
            // '*' from the next character.
            s = MatchLongest(m, s + 1, p, classEnd);
            break;
        }
        if (suffix == '*') {
            s = MatchLongest(m, s, p, classEnd);
            break;
        }
        if (suffix == '-') {
            s = MatchShortest(m, s, p, classEnd);
            break;
        }
        ++s;
        p = classEnd;
    }
    --m.recursion;
    return s;
}

// Capture `index` of the match [s, e) (with no captures, capture 0 is the whole match).
void PushCapture(PatternMatcher& m, int index, const char* s, const char* e) {
    // Only index 0 may go beyond the captures, and it then means the whole match. This is why "%1"
    // works in a replacement when the pattern has no brackets.
    if (index >= m.captureCount) {
        if (index != 0)
            luaL_error(m.L, "invalid capture index");
        lua_pushlstring(m.L, s, size_t(e - s));
        return;
    }
    const PatternCapture& capture = m.captures[index];
    // A pattern such as "(a" can match to its end with the capture still open, so the missing
    // bracket is reported here.
    if (capture.length == kCaptureOpen)
        luaL_error(m.L, "unfinished capture");
    if (capture.length == kCapturePosition)
        lua_pushinteger(m.L, lua_Integer(capture.start - m.subjectBegin + 1));
    else
        lua_pushlstring(m.L, capture.start, size_t(capture.length));
}

// The captures of a match; `s` null: no whole match stands in for missing captures.
int PushCaptures(PatternMatcher& m, const char* s, const char* e) {
    // find passes null because it returns the positions of the match itself, and then the count
    // may be zero.
    const int count = m.captureCount == 0 && s ? 1 : m.captureCount;
    // A C function is promised 20 free stack slots, and there can be 32 captures.
    luaL_checkstack(m.L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(m, i, s, e);
    return count;
}

bool HasSpecials(const char* pattern, size_t length) {
    // The terminating zero of the list is left out of the search, or a zero byte in the pattern
    // would count as special.
    for (size_t i = 0; i < length; ++i)
        if (std::memchr(kPatternSpecials, pattern[i], sizeof(kPatternSpecials) - 1))
            return true;
    return false;
}

// The first occurrence of [needle, +needleLength) in [text, +textLength), or null.
const char* FindLiteral(PatternMatcher& m, const char* text, size_t textLength, const char* needle,
                        size_t needleLength) {
    if (needleLength == 0)
        return text;
    if (needleLength > textLength)
        return nullptr;
    // The last place where the needle still fits: with 10 bytes of text and a needle of 3, offset
    // 7.
    const char* last = text + (textLength - needleLength);
    const char* at = text;
    while (at <= last) {
        const auto* candidate = static_cast<const char*>(std::memchr(at, needle[0], size_t(last - at) + 1));
        if (!candidate)
            return nullptr;
        // memchr has matched the first byte already, so a needle of one byte is found without any
        // comparison.
        size_t compared = 1;
        while (compared < needleLength) {
            const size_t block = std::min(kBytesPerCompareStep, needleLength - compared);
            CountSteps(m);
            if (std::memcmp(candidate + compared, needle + compared, block) != 0)
                break;
            compared += block;
        }
        if (compared >= needleLength)
            return candidate;
        CountSteps(m);
        at = candidate + 1;
    }
    return nullptr;
}

// A relative string position as Lua takes it (negative: from the end).
size_t RelativePosition(lua_Integer position, size_t length) {
    if (position >= 0)
        return size_t(position);
    // Negating as unsigned also works for the smallest integer, whose negative has no signed
    // value. For length 5, position -2 gives 5 - 2 + 1 = 4, and -9 gives 0, which the caller
    // raises to 1.
    if (size_t(0) - size_t(position) > length)
        return 0;
    return length - (size_t(0) - size_t(position)) + 1;
}

int FindOrMatch(lua_State* L, bool find) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    size_t init = RelativePosition(luaL_optinteger(L, 3, 1), subjectLength);
    if (init < 1)
        init = 1;
    else if (init > subjectLength + 1) {
        lua_pushnil(L);
        return 1;
    }
    PatternMatcher m;
    BeginMatcher(m, L, subject, subjectLength, pattern, patternLength);
    // match never comes this way, so its fourth argument has no effect.
    if (find && (lua_toboolean(L, 4) || !HasSpecials(pattern, patternLength))) {
        const char* found =
            FindLiteral(m, subject + init - 1, subjectLength - init + 1, pattern, patternLength);
        if (found) {
            lua_pushinteger(L, lua_Integer(found - subject + 1));
            lua_pushinteger(L, lua_Integer(found - subject + lua_Integer(patternLength)));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    const bool anchored = patternLength > 0 && *pattern == '^';
    const char* p = anchored ? pattern + 1 : pattern;
    const char* start = subject + init - 1;
    do {
        Restart(m);
        if (const char* end = Match(m, start, p)) {
            if (!find)
                return PushCaptures(m, start, end);
            lua_pushinteger(L, lua_Integer(start - subject + 1));
            // `end` is one past the match, which is the same number as its last character counted
            // from 1: "l+" in "hello" covers offsets 2 to 4 and gives 3 and 4.
            lua_pushinteger(L, lua_Integer(end - subject));
            return PushCaptures(m, nullptr, nullptr) + 2;
        }
        CountSteps(m);
    } while (start++ < m.subjectEnd && !anchored);
    lua_pushnil(L);
    return 1;
}

int BoundedFind(lua_State* L) {
    return FindOrMatch(L, true);
}

int BoundedMatch(lua_State* L) {
    return FindOrMatch(L, false);
}

// Upvalues: the subject, the pattern, the position to go on from (from 0).  A caret is no anchor
// here: it would stop the iteration.
int NextMatch(lua_State* L) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &subjectLength);
    const char* pattern = lua_tolstring(L, lua_upvalueindex(2), &patternLength);
    PatternMatcher m;
    // Each call of the iterator sets up a new matcher, so the step count starts from zero for each
    // match.
    BeginMatcher(m, L, subject, subjectLength, pattern, patternLength);
    // After an empty match at the end the stored position is length + 1, so the loop is not
    // entered and the iteration is over.
    for (const char* start = subject + size_t(lua_tointeger(L, lua_upvalueindex(3))); start <= m.subjectEnd;
         ++start) {
        Restart(m);
        if (const char* end = Match(m, start, pattern)) {
            // An empty match moves on by one, so the iteration ends.
            lua_pushinteger(L, lua_Integer(end - subject) + (end == start ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(m, start, end);
        }
        CountSteps(m);
    }
    // Returning no values gives the script nil, which ends a generic for loop.
    return 0;
}

int BoundedGmatch(lua_State* L) {
    // The check turns a number into a string in its stack slot, so the upvalues are strings by the
    // time NextMatch reads them.
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Drops further arguments, so that the closure takes exactly subject, pattern and start
    // position.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &NextMatch, 3);
    return 1;
}

// The replacement text of a string (or number) replacement: "%0" the match, "%1".."%9" captures,
// "%%" a percent sign.
void AddReplacementText(PatternMatcher& m, luaL_Buffer& buffer, const char* s, const char* e) {
    size_t length = 0;
    const char* text = lua_tolstring(m.L, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != kPatternEscape) {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        ++i; // text[length] is the terminating zero
        // A '%' at the end of the text reads the terminating zero here and so ends in the error
        // below.
        if (!std::isdigit(Byte(text[i]))) {
            if (text[i] != kPatternEscape)
                luaL_error(m.L, "invalid use of '%c' in replacement string", kPatternEscape);
            luaL_addchar(&buffer, text[i]);
        } else if (text[i] == '0') {
            luaL_addlstring(&buffer, s, size_t(e - s));
        } else {
            PushCapture(m, text[i] - '1', s, e);
            luaL_addvalue(&buffer);
        }
        CountSteps(m);
    }
}

void AddReplacement(PatternMatcher& m, luaL_Buffer& buffer, const char* s, const char* e,
                    int replacementType) {
    lua_State* L = m.L;
    if (replacementType == LUA_TFUNCTION) {
        // The argument is addressed by its absolute index because the buffer may keep values of
        // its own on top of the stack.
        lua_pushvalue(L, 3);
        const int count = PushCaptures(m, s, e);
        lua_call(L, count, 1);
    } else if (replacementType == LUA_TTABLE) {
        // The key is the first capture, or the whole match when the pattern has none.
        PushCapture(m, 0, s, e);
        lua_gettable(L, 3);
    } else {
        AddReplacementText(m, buffer, s, e);
        return;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, size_t(e - s)); // false or nil keeps the match
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&buffer);
}

int BoundedGsub(lua_State* L) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const int replacementType = lua_type(L, 3);
    // A count as Lua 5.2 takes it: unsigned, so a negative one is no limit.
    const size_t maxReplacements = size_t(luaL_optinteger(L, 4, lua_Integer(subjectLength) + 1));
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchored = patternLength > 0 && *pattern == '^';
    const char* p = anchored ? pattern + 1 : pattern;
    PatternMatcher m;
    BeginMatcher(m, L, subject, subjectLength, pattern, patternLength);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    const char* s = subject;
    size_t replaced = 0;
    while (replaced < maxReplacements) {
        Restart(m);
        const char* end = Match(m, s, p);
        if (end) {
            ++replaced;
            AddReplacement(m, buffer, s, end, replacementType);
        }
        // An empty match is replaced and then one character is copied, so the loop always moves
        // on. "abc" with "x*" and "-" gives "-a-b-c-" and 4 replacements. After a match that took
        // text, s = end and nothing is copied.
        if (end && end > s)
            s = end;
        else if (s < m.subjectEnd)
            luaL_addchar(&buffer, *s++);
        else
            break;
        if (anchored)
            break;
        CountSteps(m);
    }
    // Whatever was not looked at, after an anchored attempt or a reached count, is kept as it is.
    luaL_addlstring(&buffer, s, size_t(m.subjectEnd - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(L, lua_Integer(replaced));
    return 2;
}

int InstallBoundedPatterns(lua_State* L) {
    lua_getglobal(L, "string");
    if (!lua_istable(L, -1))
        return luaL_error(L, "no string library");
    // The old name is replaced only where it exists, so no function is added that the interpreter
    // did not have.
    const bool hasOldName = [L] {
        lua_getfield(L, -1, "gfind");
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        return present;
    }();
    lua_pushcfunction(L, &BoundedFind);
    lua_setfield(L, -2, "find");
    lua_pushcfunction(L, &BoundedMatch);
    lua_setfield(L, -2, "match");
    lua_pushcfunction(L, &BoundedGmatch);
    lua_setfield(L, -2, "gmatch");
    if (hasOldName) {
        lua_pushcfunction(L, &BoundedGmatch);
        lua_setfield(L, -2, "gfind");
    }
    lua_pushcfunction(L, &BoundedGsub);
    lua_setfield(L, -2, "gsub");
    return 0;
}
} // namespace

bool luaInstallBoundedPatterns(lua_State* L) {
    if (!L)
        return false;
    const int top = lua_gettop(L);
    // Installing inside a protected call turns a Lua error, such as a missing string table, into
    // false.
    lua_pushcfunction(L, &InstallBoundedPatterns);
    const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    // Removes the error message that a failed call leaves, so the caller's stack is the same
    // either way.
    lua_settop(L, top);
    return ok;
}
