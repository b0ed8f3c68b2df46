// Private to the DOS services: the aliases given in each host folder, kept
// so that an alias goes on naming the same host file or folder for as long
// as it exists, in this run and the next ones.
//
// They are kept in memory per folder and, when a state folder is set, in a
// small file per folder there (never on the drive itself): a folder's file
// is <state>/aliases/<hash of the folder's host path>, holding the folder's
// path and then alias/host-name pairs, NUL separated. A file that cannot be
// read, or that belongs to another folder, counts as no aliases given.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "pc/dos_names.h"

namespace pc::dosname {

class AliasStore {
 public:
  // "" keeps the aliases for this run only.
  void setStateDir(std::string dir) {
    stateDir_ = std::move(dir);
    folders_.clear();
  }

  // The aliases given in the host folder `folder` (an absolute host path),
  // good until the folder's next update.
  const GivenAliases& given(const std::string& folder);

  // The aliases the folder's names are now (every host name that has one,
  // and only those that still exist), sorted by host name, viewing strings
  // that `owner` keeps; kept, and saved when they changed.
  void update(const std::string& folder, GivenAliases now, std::shared_ptr<const void> owner);

  // The file a folder's aliases are kept in ("" without a state folder).
  std::string fileOf(const std::string& folder) const;

 private:
  struct Folder {
    std::shared_ptr<const void> owner;  // the strings `aliases` views
    GivenAliases aliases;
  };
  Folder load(const std::string& folder) const;
  void save(const std::string& folder, const GivenAliases& aliases) const;

  std::string stateDir_;
  std::unordered_map<std::string, Folder> folders_;
};

}  // namespace pc::dosname
