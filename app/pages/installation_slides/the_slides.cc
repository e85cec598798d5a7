/*
 * Makes the slides in the order they are returned: six from a table of picture, heading and body,
 * then a closing one with a logo and a link. They are managed widgets without a parent, so the
 * caller has to pack them into a container. No picture is read here, as each SlidePicture waits
 * until it is drawn or asked about.
 */
#include "app/pages/installation_slides/the_slides.h"

#include "app/pages/installation_slides/slide_picture.h"
#include "engine/binding.h"

namespace setup_app {

std::vector<Slide*> theSlides() {
  // The texts are pointers to catalogue methods, not strings, so a slide can resolve them again
  // when the locale changes.
  struct Row {
    const char* picture;
    TextKey heading;
    TextKey body;
  };
  const Row rows[] = {
      {"assets/1-Ornifel_on_WSL.png", &AppLocalizations::installationSlidesOrnifelOnWsl,
       &AppLocalizations::installationSlidesOrnifelOnWslText},
      {"assets/2-Ornifel_WSL_for_Web_Dev.png", &AppLocalizations::installationSlidesOrnifelWslWebDev,
       &AppLocalizations::installationSlidesOrnifelWslWebDevText},
      {"assets/3-Ornifel_WSL_for_Data_Science.png", &AppLocalizations::installationSlidesOrnifelWslDataScience,
       &AppLocalizations::installationSlidesOrnifelWslDataScienceText},
      {"assets/4-Ornifel_WSL_for_Graphical_Apps.png", &AppLocalizations::installationSlidesOrnifelWslGuiApps,
       &AppLocalizations::installationSlidesOrnifelWslGuiAppsText},
      {"assets/5-Ornifel_WSL_for_DevOps.png", &AppLocalizations::installationSlidesOrnifelWslDevOps,
       &AppLocalizations::installationSlidesOrnifelWslDevOpsText},
      {"assets/6-Ornifel_WSL_for_Enterprises.png", &AppLocalizations::installationSlidesOrnifelWslEnterprises,
       &AppLocalizations::installationSlidesOrnifelWslEnterprisesText},
  };
  const auto& binding = engine::Binding::instance();
  std::vector<Slide*> slides;
  for (const Row& row : rows) {
    auto* picture = Gtk::make_managed<SlidePicture>(binding.assetPath(row.picture));
    slides.push_back(Gtk::make_managed<Slide>(picture, &AppLocalizations::installationSlidesWelcome, row.heading,
                                              SlideText(row.body)));
  }
  auto* logo = Gtk::make_managed<SlidePicture>(binding.assetPath("assets/7-Ornifel_Logo_TAG.png"));
  // No body text here, only spans. With no line break among them the three form one line, a single
  // wrapping label with the link in the middle. Nothing is put between spans when they are joined,
  // so spaces around the link must come from the catalogue texts.
  slides.push_back(Gtk::make_managed<Slide>(
      logo, &AppLocalizations::installationSlidesWelcome, &AppLocalizations::installationSlidesFindOutMore,
      std::nullopt,
      std::vector<SlideSpan>{
          SlideSpan::plain(&AppLocalizations::installationSlidesFindOutMoreVisit),
          SlideSpan::link(&AppLocalizations::installationSlidesFindOutMoreLink, kProductPageUrl),
          SlideSpan::plain(&AppLocalizations::installationSlidesFindOutMoreText),
      }));
  return slides;
}

}  // namespace setup_app
