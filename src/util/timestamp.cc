#include "util/timestamp.h"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>

namespace tarvex::util {
namespace {

bool Digits(std::string_view s, size_t at, size_t n, int* out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

Time::Time(TimePoint t) {
  auto whole = std::chrono::floor<std::chrono::seconds>(t);
  Seconds = whole.time_since_epoch().count();
  Nanos = static_cast<int32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t - whole).count());
}

Result<Time> ParseRFC3339(std::string_view text) {
  auto bad = [&] { return Errorf("cannot parse time \"{}\" as RFC 3339", text); };
  int year, month, day, hour, minute, second;
  if (!Digits(text, 0, 4, &year) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, &month) ||
      text[7] != '-' || !Digits(text, 8, 2, &day) || (text[10] != 'T' && text[10] != 't') ||
      !Digits(text, 11, 2, &hour) || text[13] != ':' || !Digits(text, 14, 2, &minute) || text[16] != ':' ||
      !Digits(text, 17, 2, &second))
    return bad();
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return bad();
  size_t i = 19;
  int32_t nanos = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t start = i;
    int32_t scale = 100000000;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      nanos += (text[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
    if (i == start) return bad();
  }
  int offset = 0;
  if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
    ++i;
  } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    int oh, om;
    if (!Digits(text, i + 1, 2, &oh) || i + 3 >= text.size() || text[i + 3] != ':' ||
        !Digits(text, i + 4, 2, &om))
      return bad();
    offset = (oh * 60 + om) * 60 * (text[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return bad();
  }
  if (i != text.size()) return bad();
  // Days since the epoch from the civil date (timegm's answer, without its
  // cost: a list reads thousands of times). A day past the month's end
  // rolls over into the next month, as timegm's does.
  int64_t y = month <= 2 ? year - 1 : year;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t year_of_era = y - era * 400;
  int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  int64_t days = era * 146097 + day_of_era - 719468;
  // In seconds: years 0000 to 9999 are some 3e11 of them, far inside 64
  // bits, where nanoseconds would not be.
  int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second - offset;
  return Time(secs, nanos);
}

std::string FormatRFC3339(Time t) {
  time_t secs = static_cast<time_t>(t.Seconds);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

namespace {

// Writes value as exactly `width` decimal digits ending before `end`.
char* Digits(char* end, int64_t value, int width) {
  for (int i = 0; i < width; ++i, value /= 10) *--end = static_cast<char>('0' + value % 10);
  return end;
}

}  // namespace

std::string FormatLocal(Time t) {
  int64_t nanos = t.Nanos;
  time_t secs = static_cast<time_t>(t.Seconds);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // As strftime's "%Y-%m-%d %H:%M:%S %z %Z", by hand: a list formats two
  // times for each of thousands of rows, and strftime's locale machinery or
  // a format string's parsing cost more than the rest of the row.
  std::string out = fmt::format("{:04d}", tm.tm_year + 1900);
  char buf[48];
  char* end = buf + 15;
  Digits(end, tm.tm_sec, 2);
  end[-3] = ':';
  Digits(end - 3, tm.tm_min, 2);
  end[-6] = ':';
  Digits(end - 6, tm.tm_hour, 2);
  end[-9] = ' ';
  Digits(end - 9, tm.tm_mday, 2);
  end[-12] = '-';
  Digits(end - 12, tm.tm_mon + 1, 2);
  end[-15] = '-';
  out.append(buf, 15);
  if (nanos != 0) {
    char frac[9];
    Digits(frac + 9, nanos, 9);
    size_t digits = 9;
    while (frac[digits - 1] == '0') --digits;
    out += '.';
    out.append(frac, digits);
  }
  long offset = tm.tm_gmtoff;
  char zone[6] = {' ', offset < 0 ? '-' : '+'};
  if (offset < 0) offset = -offset;
  Digits(zone + 6, offset / 3600 * 100 + offset / 60 % 60, 4);
  out.append(zone, 6);
  out += ' ';
  if (tm.tm_zone != nullptr) out += tm.tm_zone;
  return out;
}

}  // namespace tarvex::util
