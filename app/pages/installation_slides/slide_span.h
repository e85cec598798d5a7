#pragma once
// A piece of a slide's rich text: text, a link, a command, or a line break.

#include <string>
#include <utility>

#include "app/pages/installation_slides/slide_text.h"

namespace setup_app {

// One piece of a slide's rich text.
struct SlideSpan {
  enum class Kind { text, link, code, lineBreak };
  // The size of the text: the slides' body text, or the theme's large body text.
  enum class Style { body, largeBody };

  static SlideSpan plain(SlideText text, Style style = Style::body) { return {Kind::text, std::move(text), {}, style}; }
  static SlideSpan link(SlideText text, std::string url) { return {Kind::link, std::move(text), std::move(url)}; }
  static SlideSpan code(std::string command) { return {Kind::code, std::move(command), {}, Style::largeBody}; }
  static SlideSpan lineBreak() { return {Kind::lineBreak, std::string(), {}}; }

  Kind kind = Kind::text;
  SlideText text = std::string();
  std::string url = {};
  Style style = Style::body;
};

}  // namespace setup_app
