#pragma once

#include <cstddef>

namespace cvn::remote
{
/** The self-contained web page (remote/web/index.html), embedded by the build. */
extern const char kWebPage[];
extern const std::size_t kWebPageSize;
} // namespace cvn::remote
