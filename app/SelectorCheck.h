#pragma once

#include <string>
#include <string_view>

namespace korvex::app {

// Why the browser would refuse `selector` as a CSS selector list, in Chinese with the place of the
// fault; empty when it reads as one. Checked here, without a browser: the grammar of selector lists
// (type, universal, #id, .class, [attribute] with its operators and flags, pseudo-classes and
// pseudo-elements, the combinators and commas), identifiers with escapes, quoted strings, and the
// names of the pseudo-classes and pseudo-elements the browser knows. The arguments of functional
// pseudo-classes such as :not() and :nth-child() are checked for being present and closed, not
// parsed; namespace prefixes ("svg|a") are refused although CSS has them.
std::string SelectorProblem(std::string_view selector);

}  // namespace korvex::app
