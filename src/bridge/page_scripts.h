#pragma once

#include <string>
#include <string_view>

namespace sevaro::bridge {

// Scripts run in the page's own world at document start, in this order.
extern const std::string_view kPageBridgeScript;  // window.__SEVARO_HOST__
extern const std::string_view kDragRegionScript;  // data-drag-region behaviour

// `text` (UTF-8) as a double-quoted JavaScript string literal that is also valid
// JSON: quotes, backslashes, control characters and the line separators U+2028
// and U+2029 are escaped, and so is every '<', so that the literal can stand
// inside an HTML script element. Other characters stay as they are.
std::string jsStringLiteral(std::string_view text);

// The script that gives a page which the host does not serve its content
// security policy, as a meta element added as soon as the document has a head.
std::string policyScript(std::string_view policy);

// A transport script with every @APP_ORIGIN@ replaced by `appOrigin` as a string literal.
std::string withAppOrigin(std::string_view script, std::string_view appOrigin);

}  // namespace sevaro::bridge
