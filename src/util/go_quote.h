#pragma once

#include <string>
#include <string_view>

namespace tarvex::util {

// Text in double quotes with the escapes of a %q verb: \" \\ \a \b \f \n \r
// \t \v, \xNN for other ASCII control characters and for bytes that are not
// valid UTF-8, \u00NN for the C1 controls; other UTF-8 stays as it is.
std::string GoQuote(std::string_view text);

// The text with the same escapes for what could steer a terminal (control
// characters, bytes that are not UTF-8, and the Unicode line separators and
// bidirectional controls as \uNNNN), so it prints as one line that reads
// as it was meant. Quotes, backslashes and tabs stay as they are: harmless
// text is unchanged.
std::string TerminalSafe(std::string_view text);

}  // namespace tarvex::util
