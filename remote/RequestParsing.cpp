/*
 * Turns raw HTTP request text into the values the meter service needs, without locale-dependent
 * parsing. parseHistorySecs scans only decimal digits after "secs=". parseSetRequest cuts the
 * query of a "GET /set?" request into "&"-separated tokens and passes the "v=" text to
 * leadingNumber, which reads it with std::from_chars.
 */
#include "remote/RequestParsing.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace cvn::remote
{
int parseHistorySecs (const std::string& request)
{
    const auto at = request.find ("secs=");
    if (at == std::string::npos)
        return 120;

    long long value = 0;
    // The digits start right after the five characters of "secs=". For example, "secs=300&x" gives
    // 300, and "secs=abc" gives 0.
    for (size_t i = at + 5; i < request.size() && request[i] >= '0' && request[i] <= '9'; ++i)
    {
        // A long run of digits saturates; anything this large is clamped later.
        value = value * 10 + (request[i] - '0');
        // The check runs after every digit. The value is a long long and is at most INT_MAX before
        // each step, so value * 10 + 9 cannot overflow it.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return (int) value;
}

double leadingNumber (const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars does not accept a leading '+', so it is skipped here: "+3.5" reads as 3.5.
    if (first != last && *first == '+')
        ++first;

    double value = 0.0;
    // Parsing stops at the first character that cannot continue a number, so "-12dB" gives -12.
    const auto result = std::from_chars (first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too small to represent reads as 0, too large as an infinity of its sign.
        const std::string rest (first, last);
        // For example, "1e-999" gives 0, "1e999" gives HUGE_VAL and "-1e999" gives -HUGE_VAL.
        if (rest.find ("e-") != std::string::npos || rest.find ("E-") != std::string::npos)
            return 0.0;
        return (first != last && *first == '-') ? -HUGE_VAL : HUGE_VAL;
    }
    // Any other failure, such as "abc" or empty text, gives 0.
    return result.ec == std::errc() ? value : 0.0;
}

SetRequest parseSetRequest (const std::string& request)
{
    SetRequest result;
    const std::string prefix = "GET /set?";
    const auto at = request.find (prefix);
    if (at == std::string::npos)
        return result;

    const auto start = at + prefix.size();
    const auto space = request.find (' ', start);
    // The query ends at the first space after it, which drops " HTTP/1.1", or at the end of the
    // text.
    const std::string query = request.substr (start, space == std::string::npos ? std::string::npos : space - start);

    std::string valueText;
    size_t pos = 0;
    // The `<=` lets an empty query run once with an empty token. For example, "p=ref&v=-18" gives
    // the name "ref" and the value text "-18".
    while (pos <= query.size())
    {
        const auto amp = query.find ('&', pos);
        const std::string token = query.substr (pos, amp == std::string::npos ? std::string::npos : amp - pos);
        // rfind with position 0 only matches at the start, so this is a prefix test.
        if (token.rfind ("p=", 0) == 0)
            result.name = token.substr (2);
        else if (token.rfind ("v=", 0) == 0)
            valueText = token.substr (2);
        if (amp == std::string::npos)
            break;
        pos = amp + 1;
    }

    // The value is parsed once, after the loop, so only the last "v=" counts. Without one, the
    // text is empty and the value is 0.
    result.value = leadingNumber (valueText);
    return result;
}
} // namespace cvn::remote
