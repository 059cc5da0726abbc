#pragma once
// One promoted app of the cross-promotion list, as the server sends it.
#include <string>

#include "platform/JsonRecord.h"

namespace upward {

struct B_App {
  int Platform = 0;
  std::string Package;
  std::string Title;
  std::string Description;
  std::string URL;
  std::string VideoURL;

  int AppPlatform() const { return Platform; }
  const std::string& AppPackage() const { return Package; }
  const std::string& AppTitle() const { return Title; }
  const std::string& AppDescription() const { return Description; }
  const std::string& AppURL() const { return URL; }
};
UPWARD_JSON_RECORD(B_App, Platform, Package, Title, Description, URL, VideoURL)

}  // namespace upward
