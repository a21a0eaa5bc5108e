// The page's menu: quicksave and quickload, the keys' help, the game as a
// key script to download, a key script to play (picked, or dropped onto
// the page), and the settings, kept with the quicksave in the browser's
// storage in the window's settings file. The game stands still while the
// menu is open.
'use strict';

(function (page) {
  const $ = page.$;
  const panel = $('panel');
  const note = (text) => { $('panel-note').textContent = text; };
  const text = (ptr) => Module.UTF8ToString(ptr);

  // ------------------------------------------------------------ settings

  // NAME = VALUE as the settings file has them.
  function readSettings() {
    const values = new Map();
    for (const line of text(Module._zd_settings_text()).split('\n')) {
      const m = /^\s*([\w.-]+)\s*=\s*([^#]*?)\s*(#.*)?$/.exec(line);
      if (m) values.set(m[1], m[2]);
    }
    return values;
  }

  function usePageSettings(values) {
    const s = page.settings;
    s.volume = Number(values.get('volume'));
    s.mute = values.get('mute') === 'yes';
    const square = values.get('square-pixels') === 'yes';
    const layoutChanged = square !== s.squarePixels;
    s.squarePixels = square;
    s.pauseUnfocused = values.get('pause-unfocused') === 'yes';
    if (layoutChanged) page.layout();
    if (page.sound) page.sound.settingsChanged();
    page.updateHold();
  }

  // Lines over the settings in use, kept in the settings file.
  function change(lines) {
    const settings = page.withText(lines, (at) => text(Module._zd_change_settings(at)));
    try {
      Module.FS.writeFile('/state/zeltrona.ini', settings);
      page.storeState();
      note('');
    } catch (e) {
      note('The settings could not be kept in this browser.');
    }
    show();
  }

  const actions = [['left', 'turn and walk left'], ['right', 'turn and walk right'], ['jump', 'jump'],
                   ['end', 'end the game'], ['pause', 'pause'], ['quicksave', 'quicksave'],
                   ['quickload', 'quickload'], ['rewind', 'rewind (held)'], ['help', 'show the keys'],
                   ['timer', 'show the timer'], ['menu', 'open the game\'s menu'], ['screenshot', 'take a screenshot']];

  // The panel's fields from the settings in use.
  function show() {
    const values = readSettings();
    usePageSettings(values);
    $('set-volume').value = values.get('volume');
    $('set-mute').checked = values.get('mute') === 'yes';
    $('set-square-pixels').checked = values.get('square-pixels') === 'yes';
    $('set-pause-unfocused').checked = values.get('pause-unfocused') === 'yes';
    $('set-speed').value = values.get('speed');
    const keys = $('keys');
    keys.textContent = '';
    for (const [name, what] of actions) {
      const row = document.createElement('div');
      const label = document.createElement('span');
      label.textContent = what;
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = values.get('key.' + name) || 'none';
      button.title = 'Press to choose the key to ' + what;
      button.addEventListener('click', () => chooseKey(name, what, button));
      row.append(label, button);
      keys.append(row);
    }
  }

  // The next key pressed is the action's; Esc keeps what it had.
  function chooseKey(name, what, button) {
    button.textContent = 'press a key…';
    note('The key to ' + what + ', or Esc to keep it as it is.');
    page.captureKey = (e) => {
      page.captureKey = null;
      const label = page.withText(e.code, (at) => text(Module._zd_key_label(at)));
      if (!label) { note('That key cannot be used.'); show(); return; }
      // One key, one action: the others let go of it.
      const values = readSettings();
      let lines = 'key.' + name + ' = ' + label + '\n';
      for (const [other] of actions) {
        const keys = (values.get('key.' + other) || '').split(/\s*,\s*/).filter((k) => k && k !== 'none');
        if (other !== name && keys.includes(label))
          lines += 'key.' + other + ' = ' + (keys.filter((k) => k !== label).join(', ') || 'none') + '\n';
      }
      change(lines);
      note(label + ' is the key to ' + what + '.');
      $('keys').children[actions.findIndex(([n]) => n === name)].querySelector('button').focus();
    };
  }
  // Esc leaves the key as it was, or else the menu.
  window.addEventListener('keydown', (e) => {
    if (!panel.open || e.key !== 'Escape') return;
    e.preventDefault();
    if (!page.captureKey) { panel.close(); return; }
    page.captureKey = null;
    note('');
    show();
  });

  $('set-volume').addEventListener('change', (e) => change('volume = ' + e.target.value + '\n'));
  $('set-mute').addEventListener('change', (e) => change('mute = ' + (e.target.checked ? 'yes' : 'no') + '\n'));
  $('set-square-pixels').addEventListener('change', (e) => change('square-pixels = ' + (e.target.checked ? 'yes' : 'no') + '\n'));
  $('set-pause-unfocused').addEventListener('change', (e) => change('pause-unfocused = ' + (e.target.checked ? 'yes' : 'no') + '\n'));
  $('set-speed').addEventListener('change', (e) => change('speed = ' + e.target.value + '\n'));

  // ------------------------------------------------------------ the menu

  function openMenu() {
    if (!page.ready || panel.open) return;
    show();
    note('');
    panel.showModal();
    page.panelOpen = true;
    page.updateHold();
  }
  panel.addEventListener('close', () => {
    page.captureKey = null;
    page.panelOpen = false;
    page.updateHold();
    page.view.focus();
  });

  // A host action from the menu: pressed and let go once the game goes on.
  function press(name) {
    panel.close();
    page.action(name, true, 4999);
    page.action(name, false, 4999);
  }

  function download() {
    const keys = text(Module._zd_recording());
    if (!keys) { note('There is no game to record yet.'); return; }
    const url = URL.createObjectURL(new Blob([keys], { type: 'text/plain' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = 'zeltrona-' + new Date().toISOString().slice(0, 19).replace(/[-:]/g, '').replace('T', '-') + '.keys';
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  const doing = {
    resume: () => panel.close(),
    quicksave: () => press('quicksave'),
    quickload: () => press('quickload'),
    help: () => press('help'),
    menu: () => press('menu'),
    record: download,
  };
  panel.addEventListener('click', (e) => {
    const b = e.target.closest('[data-do]');
    if (b) doing[b.dataset.do]();
  });
  $('menu-button').addEventListener('click', (e) => { e.currentTarget.blur(); openMenu(); });

  // ------------------------------------------------------------ key scripts

  // A key script played as a replay: kept for this tab, and the page
  // loaded anew to play it from the title.
  const kPicked = 'zeltrona-picked';
  function playScript(file) {
    file.text().then((keys) => {
      if (page.playing && !page.finished && !confirm('Leave this game to play ' + file.name + '?')) return;
      sessionStorage.setItem(kPicked, keys);
      page.leaving = true;
      location.hash = 'autostart&replay=picked';
      location.reload();
    });
  }
  page.hooks.drop.push((file) => {
    if (!/\.keys$|\.txt$/i.test(file.name)) return false;
    playScript(file);
    return true;
  });
  function dropped(file) {
    if (!page.hooks.drop.some((take) => take(file))) note(file.name + ' is neither a key script nor a level pack.');
  }
  $('pick').addEventListener('change', (e) => { if (e.target.files[0]) dropped(e.target.files[0]); e.target.value = ''; });
  window.addEventListener('dragover', (e) => { e.preventDefault(); e.dataTransfer.dropEffect = 'copy'; });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files[0]) dropped(e.dataTransfer.files[0]);
  });
  // The picked script goes where the game reads replays from.
  Module.preRun.push(() => {
    const keys = page.replay === 'picked' ? sessionStorage.getItem(kPicked) : null;
    if (keys === null) return;
    try { Module.FS.mkdir('/replays'); } catch (e) { /* there already */ }
    Module.FS.writeFile('/replays/picked.keys', keys);
  });

  page.hooks.settings.push(() => usePageSettings(readSettings()));
  page.openMenu = openMenu;
})(zeltronaPage);
