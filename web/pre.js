// Runs inside the game's module before the program starts: mounts the user folder from IndexedDB and
// syncs it back after each change the program makes (Module.zelvaneSync, called by the web backend).
// The user folder reaches the preloaded data through links; IndexedDB keeps the user's own files
// only, so its walk of the folder skips links instead of following them into the data.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var user = '/home/web_user/zelvane';
  IDBFS.getLocalSet = function (mount, callback) {
    var entries = {};
    var check = FS.readdir(mount.mountpoint).filter(function (p) { return p !== '.' && p !== '..'; })
      .map(function (p) { return PATH.join2(mount.mountpoint, p); });
    while (check.length) {
      var path = check.pop();
      var stat;
      try {
        stat = FS.lstat(path);
      } catch (e) {
        return callback(e);
      }
      if (FS.isLink(stat.mode)) continue;
      if (FS.isDir(stat.mode)) {
        check.push.apply(check, FS.readdir(path).filter(function (p) { return p !== '.' && p !== '..'; })
          .map(function (p) { return PATH.join2(path, p); }));
      }
      entries[path] = { timestamp: stat.mtime };
    }
    callback(null, { type: 'local', entries: entries });
  };
  FS.mkdirTree(user);
  FS.mount(IDBFS, {}, user);
  addRunDependency('zelvane-user-folder');
  FS.syncfs(true, function (err) {
    if (err) console.error('zelvane: the saved files could not be read from IndexedDB: ' + err);
    removeRunDependency('zelvane-user-folder');
  });

  // One sync at a time; changes made during one start another once it is done.
  var syncing = false;
  var again = false;
  var tries = 0;
  function sync() {
    syncing = true;
    again = false;
    FS.syncfs(false, function (err) {
      // A file renamed while the sync ran fails it; the sync that the rename asked for follows.
      if (err && !again && ++tries < 3) again = true;
      else if (err && !again) console.error('zelvane: saving to IndexedDB failed: ' + err);
      if (!err) tries = 0;
      if (again) return sync();
      syncing = false;
      if (Module.onSaved) Module.onSaved();
    });
  }
  Module.zelvaneSync = function () {
    if (syncing) again = true;
    else sync();
  };
  Module.zelvaneSaving = function () { return syncing; };
});
