#include "wizard/controls/html_label.h"

#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "engine/future.h"
#include "wizard/utils/style_sheet.h"
#include "wizard/utils/url_launcher.h"

namespace ornifel_wizard {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string escape(std::string_view text) {
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

void appendCodePoint(std::string& out, gunichar c) {
  char buffer[6];
  out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
}

// The character of an entity body ("amp", "#233", "#xE9"), if it is one.
std::optional<gunichar> entity(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  if (name == "nbsp") return 0xA0;
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string digits(name.substr(hex ? 2 : 1));
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  for (char c : digits)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return std::nullopt;
  const auto value = static_cast<gunichar>(std::stoul(digits, nullptr, hex ? 16 : 10));
  if (value == 0 || !g_unichar_validate(value)) return std::nullopt;
  return value;
}

// Text with its entities decoded; an "&" that starts no entity stays as it is.
std::string decodeText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      const std::size_t end = text.find(';', i + 1);
      if (end != std::string_view::npos && end - i <= 12) {
        if (auto c = entity(text.substr(i + 1, end - i - 1))) {
          appendCodePoint(out, *c);
          i = end + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

struct Tag {
  std::string name;
  bool closing = false;
  std::string href;
};

// The inside of "<...>": its name, whether it closes, and the href attribute.
Tag parseTag(std::string_view inside) {
  Tag tag;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < inside.size() && std::isspace(static_cast<unsigned char>(inside[i]))) ++i;
  };
  skipBlanks();
  if (i < inside.size() && inside[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < inside.size() && std::isalnum(static_cast<unsigned char>(inside[i]))) ++i;
  tag.name = lower(inside.substr(nameStart, i - nameStart));
  while (i < inside.size()) {
    skipBlanks();
    const std::size_t attrStart = i;
    while (i < inside.size() && inside[i] != '=' && inside[i] != '/' && !std::isspace(static_cast<unsigned char>(inside[i])))
      ++i;
    const std::string attribute = lower(inside.substr(attrStart, i - attrStart));
    skipBlanks();
    std::string value;
    if (i < inside.size() && inside[i] == '=') {
      ++i;
      skipBlanks();
      if (i < inside.size() && (inside[i] == '"' || inside[i] == '\'')) {
        const char quote = inside[i++];
        const std::size_t end = inside.find(quote, i);
        value = std::string(inside.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
        i = end == std::string_view::npos ? inside.size() : end + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < inside.size() && !std::isspace(static_cast<unsigned char>(inside[i]))) ++i;
        value = std::string(inside.substr(valueStart, i - valueStart));
      }
    } else if (attribute.empty()) {
      ++i;  // a stray "/" or "="
    }
    if (attribute == "href") tag.href = decodeText(value);
  }
  return tag;
}

}  // namespace

std::string htmlToPangoMarkup(std::string_view input, bool plainLinks) {
  gchar* valid = g_utf8_make_valid(input.data(), static_cast<gssize>(input.size()));
  const std::string html(valid);
  g_free(valid);

  std::string out;
  std::vector<std::string> open;  // the markup elements open now, innermost last
  auto close = [&](const std::string& element) {
    // Closes `element` and what was opened inside it; nothing when it is not open.
    auto found = std::find(open.rbegin(), open.rend(), element);
    if (found == open.rend()) return;
    const auto count = static_cast<std::size_t>(std::distance(open.rbegin(), found)) + 1;
    for (std::size_t n = 0; n < count; ++n) {
      const std::string& last = open.back();
      out += last == "a" && plainLinks ? "</span></a>" : "</" + last + ">";
      open.pop_back();
    }
  };
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    const std::size_t gt = lt == std::string::npos ? std::string::npos : html.find('>', lt);
    if (lt == std::string::npos || gt == std::string::npos) {
      out += escape(decodeText(std::string_view(html).substr(i)));
      break;
    }
    out += escape(decodeText(std::string_view(html).substr(i, lt - i)));
    // As in HTML, only "<" right before a name (or "/" and a name, or "!") starts a tag.
    const auto isLetter = [&](std::size_t at) {
      return at < html.size() && std::isalpha(static_cast<unsigned char>(html[at]));
    };
    if (!(isLetter(lt + 1) || (html[lt + 1] == '/' && isLetter(lt + 2)) || html[lt + 1] == '!')) {
      out += "&lt;";
      i = lt + 1;
      continue;
    }
    const Tag tag = parseTag(std::string_view(html).substr(lt + 1, gt - lt - 1));
    i = gt + 1;
    const std::string element = tag.name == "strong" ? "b" : tag.name == "em" ? "i" : tag.name;
    if (element == "br") {
      if (!tag.closing) out += "\n";
    } else if (element == "a" || element == "b" || element == "i" || element == "u") {
      if (tag.closing) {
        close(element);
      } else if (element == "a") {
        close("a");  // links do not nest
        out += "<a href=\"" + escape(tag.href) + "\">";
        if (plainLinks) out += "<span underline=\"none\">";
        open.push_back("a");
      } else {
        out += "<" + element + ">";
        open.push_back(element);
      }
    }
  }
  while (!open.empty()) close(open.back());
  return out;
}

namespace {

void nameLinksNow(AtkObject* accessible, const std::string& text) {
  // The links are the label's accessible children; each knows its stretch of the text (GTK
  // gives it in bytes).
  for (int i = 0, count = atk_object_get_n_accessible_children(accessible); i < count; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(accessible, i);
    if (child && ATK_IS_HYPERLINK_IMPL(child)) {
      if (AtkHyperlink* link = atk_hyperlink_impl_get_hyperlink(ATK_HYPERLINK_IMPL(child))) {
        const int start = atk_hyperlink_get_start_index(link), end = atk_hyperlink_get_end_index(link);
        if (start >= 0 && end > start && static_cast<std::size_t>(end) <= text.size()) {
          const std::string name = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
          if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
            atk_object_set_name(child, name.c_str());
        }
        g_object_unref(link);
      }
    }
    if (child) g_object_unref(child);
  }
}

}  // namespace

void nameLinks(Gtk::Label& label) {
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(label.gobj()));
  static const GQuark watched = g_quark_from_static_string("ornifel-links-named");
  if (!g_object_get_qdata(G_OBJECT(accessible), watched)) {
    g_object_set_qdata(G_OBJECT(accessible), watched, GINT_TO_POINTER(1));
    // GTK makes the links anew for a new text and when the label enters a window.
    g_signal_connect(accessible, "children-changed::add",
                     G_CALLBACK(+[](AtkObject* self, guint, gpointer, gpointer data) {
                       nameLinksNow(self, gtk_label_get_text(GTK_LABEL(data)));
                     }),
                     label.gobj());
  }
  nameLinksNow(accessible, label.get_text());
}

HtmlLabel::HtmlLabel() {
  set_xalign(0);
  set_line_wrap(true);
  set_line_wrap_mode(Pango::WRAP_WORD_CHAR);  // a long address breaks anywhere
  get_style_context()->add_class("html-label");
  get_style_context()->add_provider(styleSheet("wizard/controls/html_label.css"),
                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // A click on a link, or Enter while it has the focus: opened in the desktop's handler.
  signal_activate_link().connect(
      [](const Glib::ustring& uri) {
        engine::unawaited(launchUrl(uri));
        return true;
      },
      false);
}

void HtmlLabel::setHtml(std::string_view html) {
  if (html == html_) return;
  html_ = std::string(html);
  set_markup(htmlToPangoMarkup(html_));
  nameLinks(*this);
}

}  // namespace ornifel_wizard
