// The tool's own account of a file, from the bytes it reads itself, next to
// the module's verdict: why the reader stops ("cut short: the LAYR chunk at
// byte 464 declares 2161 bytes, the file ends 136 bytes into it"), and which
// layers the module hands over transparent, or partly so, because their
// pixel block cannot be expanded. The walk follows the module's reader chunk
// for chunk; each block is inflated as a stream into a small window, so
// that it costs one pass of inflate and no buffer of the layer's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::tool {

struct LayerDiagnosis {
  std::string name;    // as the description gives it ("Layer" when absent)
  std::string damage;  // "" when the block expands as the layer needs
};

struct Diagnosis {
  // Why the module's reader stops at this file; "" when it reads it whole.
  std::string stop;
  // Every layer the description declared before the walk stopped, in
  // document order.
  std::vector<LayerDiagnosis> layers;

  bool AnyDamage() const;
};

// `checkBlocks` false: the walk alone, no block is inflated; with
// `onlyLayers`, only the blocks of the layers it marks are.
Diagnosis DiagnoseFile(const std::string& path, bool checkBlocks = true,
                       const std::vector<bool>* onlyLayers = nullptr);
Diagnosis DiagnoseBytes(const std::vector<uint8_t>& bytes,
                        bool checkBlocks = true);

}  // namespace mirelle::tool
