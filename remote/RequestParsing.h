#pragma once

#include <string>

namespace cvn::remote
{
/** The history window asked for: the run of digits after the first "secs=" in
    the request text, saturating instead of overflowing; 120 when "secs=" is
    absent, 0 for an empty run (the caller then limits it to 1 .. 1800). */
int parseHistorySecs (const std::string& request);

/** A "/set?" request: the setting named by "p=" and the value of "v=". */
struct SetRequest
{
    std::string name;
    double value = 0.0; // the leading number of the value text; 0 when there is none
};

/** Splits the query after the first "GET /set?" up to the first space at every
    "&"; a later "p=" or "v=" token overrides an earlier one. No decoding. */
SetRequest parseSetRequest (const std::string& request);

/** The leading number of a text, locale-independent; 0 when there is none.
    "nan" and "inf" parse as such (the caller decides what they mean). */
double leadingNumber (const std::string& text);
} // namespace cvn::remote
