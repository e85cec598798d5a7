// The header label: what its HTML becomes, and links that read like text but open when used.
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <algorithm>

#include "service/service_registry.h"
#include "support/main_loop.h"
#include "support/ui_input.h"
#include "wizard/controls/html_label.h"
#include "wizard/utils/url_launcher.h"

using ornifel_wizard::HtmlLabel;
using ornifel_wizard::htmlToPangoMarkup;
using testing_support::pumpFor;

// Checks the conversion from HTML to Pango markup with a table, then uses real labels in a window
// to check how links look, open and are announced. The fixture registers a recording launcher in
// the service registry, so an opened link ends up as a string in a list. Input is simulated and
// the main loop is run afterwards, before the list is read. Link names are read through ATK, the
// interface screen readers use.
TEST(HtmlMarkupTest, FragmentsBecomePangoMarkup) {
  struct Case {
    const char* html;
    const char* markup;
  };
  // The table fixes the lenient rules. Unknown tags vanish but their text stays, a second link
  // closes the first, and open tags are closed innermost first at the end. Both &#233; and &#xE9;
  // give the same letter, as 0xE9 is 233, while 0 and 0x110000, one past the last code point, stay
  // as escaped text. An invalid byte becomes U+FFFD.
  const Case cases[] = {
      {"plain", "plain"},
      {"visit: <a href=\"https://x.org/a?b=1&amp;c=2#d\">https://x.org</a>",
       "visit: <a href=\"https://x.org/a?b=1&amp;c=2#d\"><span underline=\"none\">https://x.org</span></a>"},
      {"<A HREF='https://x.org'>x</A>", "<a href=\"https://x.org\"><span underline=\"none\">x</span></a>"},
      {"Tom &amp; Jerry &lt;3 &quot;x&quot; &#233;&#xE9;&nbsp;!", "Tom &amp; Jerry &lt;3 &quot;x&quot; \u00e9\u00e9\u00a0!"},
      {"a & b &unknown; &#0; &#x110000;", "a &amp; b &amp;unknown; &amp;#0; &amp;#x110000;"},
      {"1 < 2 > 0", "1 &lt; 2 &gt; 0"},
      {"<b>bold</b> <strong>s</strong> <em>e</em> <u>u</u>", "<b>bold</b> <b>s</b> <i>e</i> <u>u</u>"},
      {"line<br>next<br/>last", "line\nnext\nlast"},
      {"<p class=\"x\">para</p><script>alert(1)</script><!-- note -->", "paraalert(1)"},
      {"<b>open <a href=\"u\">link", "<b>open <a href=\"u\"><span underline=\"none\">link</span></a></b>"},
      {"<a href=\"1\">one<a href=\"2\">two</a>", "<a href=\"1\"><span underline=\"none\">one</span></a><a href=\"2\"><span underline=\"none\">two</span></a>"},
      {"</b>stray close", "stray close"},
      {"unterminated <a href=\"x\"", "unterminated &lt;a href=&quot;x&quot;"},
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const std::string markup = htmlToPangoMarkup(c.html);
    EXPECT_EQ(markup, c.markup);
    // Pango's own parser rejects the link element, so for rows with a link the exact comparison
    // above is what decides.
    EXPECT_TRUE(pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr) ||
                markup.find("<a ") != std::string::npos)
        << "Pango reads it (links are GTK's own element)";
  }
  // With false as the second argument, the span that turns the underline off is left out.
  EXPECT_EQ(htmlToPangoMarkup("<a href=\"u\">x</a>", false), "<a href=\"u\">x</a>");
}

namespace {

class RecordingLauncher : public ornifel_wizard::UrlLauncher {
 public:
  // The future is already completed with success, so the caller has nothing to wait for and no
  // browser starts.
  engine::Future<bool> launchUrl(std::string url) override {
    urls.push_back(url);
    return engine::Future<bool>::value(true);
  }
  std::vector<std::string> urls;
};

class HtmlLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also skips the test body, so the tests below can rely on a display.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    // Clears whatever an earlier test registered, so that the recorder is the launcher found when
    // a link is used.
    ornifel_service::resetServicesForTesting();
    ornifel_service::registerServiceInstance<ornifel_wizard::UrlLauncher>(launcher_);
    label_.setHtml("For more information visit: <a href=\"https://example.org/doc\">example.org/doc</a>");
    // Packed first, so that another focusable widget precedes the label and the link has to be
    // focused on purpose.
    box_.pack_start(before_);
    box_.pack_start(label_);
    window_.add(box_);
    window_.show_all();
    pumpFor(std::chrono::milliseconds(30));
  }
  void TearDown() override { ornifel_service::resetServicesForTesting(); }

  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  Gtk::Window window_;
  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button before_{"before"};
  HtmlLabel label_;
};

}  // namespace

TEST_F(HtmlLabelTest, TheLinkLooksLikeTheTextAroundIt) {
  EXPECT_EQ(label_.get_text(), "For more information visit: example.org/doc");
  PangoAttrList* attributes = pango_layout_get_attributes(label_.get_layout()->gobj());
  const std::string text = label_.get_text();
  // Pango counts in bytes, and so does find() on a std::string. Here the link starts at byte 28
  // and, being 15 bytes long, ends before byte 43.
  const int start = static_cast<int>(text.find("example"));
  PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
  bool sawLinkColour = false;
  Gdk::RGBA body = label_.get_style_context()->get_color(label_.get_state_flags());
  do {
    int from = 0, to = 0;
    pango_attr_iterator_range(it, &from, &to);
    // Ranges include `from` but not `to`, so only the one holding the link's first byte is
    // examined. In a do-while loop, `continue` still evaluates the condition, which moves the
    // iterator on.
    if (from > start || to <= start) continue;
    // A missing underline attribute passes as well; only the colour has to be present, which
    // `sawLinkColour` records.
    if (auto* underline = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE))) {
      EXPECT_EQ(underline->value, PANGO_UNDERLINE_NONE);
    }
    if (auto* colour = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
      sawLinkColour = true;
      // Pango stores channels as 0 to 65535 and GDK as 0 to 1, so one is scaled and the tolerance
      // absorbs the rounding.
      EXPECT_NEAR(colour->color.red / 65535.0, body.get_red(), 0.01);
      EXPECT_NEAR(colour->color.green / 65535.0, body.get_green(), 0.01);
      EXPECT_NEAR(colour->color.blue / 65535.0, body.get_blue(), 0.01);
    }
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  EXPECT_TRUE(sawLinkColour) << "the link colour is the body colour, set on the link";
}

TEST_F(HtmlLabelTest, AClickOrEnterOpensTheLink) {
  // Enter on the focused link.
  label_.grab_focus();
  testing_support::pressKey(label_, GDK_KEY_Return);
  pumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(launcher_->urls, (std::vector<std::string>{"https://example.org/doc"}));

  // Without this the entry left by the Enter key would be counted with the click's.
  launcher_->urls.clear();
  // Where the link's text is drawn.
  int x = 0, y = 0;
  label_.get_layout_offsets(x, y);
  PangoRectangle where;
  // Two letters into the link, at index 30. For this ASCII text the character position that find()
  // returns is also the byte index Pango expects.
  pango_layout_index_to_pos(label_.get_layout()->gobj(), static_cast<int>(label_.get_text().find("example")) + 2, &where);
  const Gtk::Allocation area = label_.get_allocation();
  // The layout offsets include the label's position in its window, so the allocation is subtracted
  // to get coordinates within the label. Pango's rectangle is in 1/1024 pixel and is converted;
  // half the height aims at the middle of the line.
  testing_support::click(label_, x - area.get_x() + PANGO_PIXELS(where.x) + 2,
                         y - area.get_y() + PANGO_PIXELS(where.y + where.height / 2));
  pumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(launcher_->urls, (std::vector<std::string>{"https://example.org/doc"}));
}

namespace {

// Collects the accessible names of the children with the link role, sorted so that the order in
// which they are exposed does not matter.
std::vector<std::string> linkNames(Gtk::Label& label) {
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(label.gobj()));
  std::vector<std::string> names;
  for (int i = 0; i < atk_object_get_n_accessible_children(accessible); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(accessible, i);
    // ATK may return null for an unnamed link, and a std::string cannot be built from null, so it
    // is recorded as an empty name.
    if (atk_object_get_role(child) == ATK_ROLE_LINK) names.push_back(atk_object_get_name(child) ?: "");
    // Each child was handed over with a reference of its own, which is given back here.
    g_object_unref(child);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Screen readers hear each link by its text; the label keeps its own name.
TEST_F(HtmlLabelTest, EachLinkIsNamedAfterItsText) {
  struct Case {
    const char* html;
    std::vector<std::string> names;  // sorted
  };
  const Case cases[] = {
      {"Read <a href=\"https://example.org/1\">one</a> or <a href=\"https://example.org/2\">two</a>.", {"one", "two"}},
      {"Now <a href=\"https://example.org/3\">\u00e9t\u00e9 \u65e5\u672c</a> and more", {"\u00e9t\u00e9 \u65e5\u672c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    // The same label, already in its window, is reused, so a name left over from the previous HTML
    // would make the comparison fail.
    label_.setHtml(c.html);
    EXPECT_EQ(linkNames(label_), c.names);
    EXPECT_EQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(label_.gobj()))), std::string(label_.get_text()));
  }
}

// GTK makes the links anew when the label enters a window, as a page's header does.
TEST(HtmlLabelLinks, NamesStayWhenTheLabelEntersAWindow) {
  if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  HtmlLabel label;
  // The HTML is set before the label has a window, so the links exist first and are then remade
  // when it is added. The reverse order would not test that the names survive.
  label.setHtml("Read <a href=\"https://example.org/1\">one</a>.");
  Gtk::Window window;
  window.add(label);
  window.show_all();
  pumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(linkNames(label), std::vector<std::string>{"one"});
  // Takes the label out while both objects are alive; the window, declared later, is destroyed
  // first.
  window.remove();
}
