// The module's verdict in words: its selectors, result codes and refusals
// as the tool's messages name them.
#pragma once

#include <cstdint>
#include <string>

namespace mirelle::tool {

// "ReadStart (2)" for the selectors of the open and save sequences.
std::string SelectorName(int16_t selector);
// "ReadFailed" for the module's result codes, "" for others.
std::string ResultName(int16_t result);
// The module's refusal in one line: message, result code, selector.
std::string RefusalText(int16_t result, int16_t selector,
                        const std::string& message);
// The tool's own diagnosis first, when it has one, then the module's
// verdict: "cut short: ...; the module: the module gave no message (...)".
std::string RefusalText(const std::string& diagnosis, int16_t result,
                        int16_t selector, const std::string& message);
// "warning: layer 2 "Sky": its pixel block is damaged (...)".
std::string LayerDamageText(size_t index, const std::string& name,
                            const std::string& damage);
}  // namespace mirelle::tool
