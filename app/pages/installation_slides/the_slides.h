#pragma once
// The slides the first page shows while the distribution unpacks.

#include <vector>

#include "app/pages/installation_slides/slide.h"

namespace setup_app {

// The product's WSL page, which the last slide links to.
inline constexpr char kProductPageUrl[] = "https://ornifel.org/wsl";

// The seven slides, each with its picture from the application's assets.
std::vector<Slide*> theSlides();

}  // namespace setup_app
