// The page around the game: the picture, the waits, keys and gamepads, the
// gate, holding the game, the page's storage and what the page says. The
// game runs in zeltrona.js and calls Module.zd (hosts/web/web_host.cpp);
// sound.js, touch.js and panel.js add the speaker, the touch controls and
// the menu through zeltronaPage.
//
// Address settings: #autostart skips the gate (sound waits for the first
// click, tap or key); #replay=NAME plays a packed key script in real time.
'use strict';

const zeltronaPage = (function () {
  const address = new Map(location.hash.slice(1).split('&').filter(Boolean).map((part) => {
    const eq = part.indexOf('=');
    return eq < 0 ? [decodeURIComponent(part), ''] : [decodeURIComponent(part.slice(0, eq)), decodeURIComponent(part.slice(eq + 1))];
  }));
  const autostart = address.has('autostart');
  const replay = address.get('replay') || '';

  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const view = $('screen');
  // Desynchronized: the canvas goes to the screen without waiting for the
  // page's own drawing, at about half the browser's cost of a picture.
  const viewCtx = view.getContext('2d', { alpha: false, desynchronized: true });

  // What the other scripts of the page add and hook into.
  const api = {
    $, autostart, replay, view, stage,
    ready: false,      // the game's functions can be called
    gateOpen: autostart,
    finished: false,
    playing: false,    // the first frame has begun
    fatalShown: false,
    settings: { squarePixels: false, pauseUnfocused: false, mute: false, volume: 100 },
    sound: null,       // sound.js
    hooks: {
      menu: null,      // the touch menu button; null: the page's menu (panel.js)
      drop: [],        // (file) => true when it took a dropped or picked file
      gesture: [],     // each click, tap or key: what browsers allow only then
      gate: [],        // the gate opened
      settings: [],    // the game read the settings
      hold: [],        // (held) the game was held or goes on
      started: [],     // the first frame began
      ended: [],
    },
  };
  const run = (hooks, ...args) => hooks.forEach((f) => f(...args));

  // ------------------------------------------------------------ picture

  // The picture's shape: 4:3 as on the monitor, or 16:10 with square
  // pixels, as large as fits. The canvas stays 320x200 and the browser
  // scales it with sharp pixels as it shows the page, which costs next to
  // nothing where a picture drawn larger would be copied whole each time.
  function layout() {
    const areaW = stage.clientWidth, areaH = stage.clientHeight;
    const [sw, sh] = api.settings.squarePixels ? [16, 10] : [4, 3];
    let w = areaW, h = Math.floor(areaW * sh / sw);
    if (h > areaH) { h = areaH; w = Math.floor(areaH * sw / sh); }
    view.style.width = Math.max(w, 1) + 'px';
    view.style.height = Math.max(h, 1) + 'px';
  }

  // The host sends the rectangles that changed: only those are put.
  let image = null;
  function present(rgba, rects, count) {
    if (!image || image.data.buffer !== Module.HEAPU8.buffer || image.at !== rgba) {
      image = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, rgba, 320 * 200 * 4), 320, 200);
      image.at = rgba;
    }
    const r = new Int32Array(Module.HEAPU8.buffer, rects, count * 4);
    for (let i = 0; i < count * 4; i += 4) viewCtx.putImageData(image, 0, 0, r[i], r[i + 1], r[i + 2], r[i + 3]);
  }

  // ------------------------------------------------------------ waits

  // A task of its own: a timer started from a message is not held to the
  // 4 ms that timers nested five deep are.
  const channel = new MessageChannel();
  const hops = [];
  channel.port1.onmessage = () => hops.shift()();
  const hop = (then) => { hops.push(then); channel.port2.postMessage(0); };

  let wakeSleeper = null;
  function wakeUp() { if (wakeSleeper) wakeSleeper(); }

  // The game held: the page hidden, or not focused when the player asked
  // for that. Game time stands still; sleeps end when it goes on.
  let held = false, unfocused = false;
  const goingOn = [];
  function updateHold() {
    const away = api.settings.pauseUnfocused && unfocused && api.playing && !api.finished;
    const now = document.hidden || api.panelOpen || away;
    $('held').hidden = !(away && !document.hidden && !api.panelOpen);
    if (now === held) return;
    held = now;
    if (api.ready) Module._zd_hold(held ? 1 : 0);
    run(api.hooks.hold, held);
    if (!held) goingOn.splice(0).forEach((f) => f());
  }
  document.addEventListener('visibilitychange', updateHold);
  window.addEventListener('blur', () => { unfocused = true; updateHold(); if (api.ready) Module._zd_keys_lost(); });
  window.addEventListener('focus', () => { unfocused = false; updateHold(); });

  // Sleeps `ms` with one timer, the tones of the moment posted first; a key
  // ends it early, and a held page ends it when it goes on (the host counts
  // the time that is left on its own clock).
  function sleep(ms) {
    if (api.sound) api.sound.flush();
    return new Promise((resolve) => {
      let done = false, timer = 0;
      const finish = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        wakeSleeper = null;
        resolve();
      };
      wakeSleeper = finish;
      // Timers count whole milliseconds and fire a little after their time:
      // the wake lands within half a millisecond before the time asked or
      // shortly after it, so one timer does. Short ones start from a message.
      const delay = Math.max(0, Math.ceil(ms - 0.4));
      if (held) goingOn.push(finish);
      else if (delay < 4) hop(() => { if (!done) timer = setTimeout(finish, delay); });
      else timer = setTimeout(finish, delay);
    });
  }

  // ------------------------------------------------------------ keys

  const extended = { ArrowUp: 'H', ArrowDown: 'P', ArrowLeft: 'K', ArrowRight: 'M',
                     Home: 'G', End: 'O', PageUp: 'I', PageDown: 'Q', Insert: 'R', Delete: 'S' };
  const control = { Escape: 27, Enter: 13, Backspace: 8 };

  // The PC keyboard's [character, scan code] for a browser key, or null.
  function pcKey(e) {
    if (e.key in extended) return [0, extended[e.key].charCodeAt(0)];
    if (e.key in control) return [control[e.key], 0];
    if (e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 32 && c <= 126) return [c, 0];
    }
    return null;
  }

  // A string for a call of the game's, in its memory for the call. (Not
  // ccall: while the game sleeps it would take any call for one that slept.)
  function withText(text, call) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    Module.stringToUTF8(text, at, size);
    try {
      return call(at);
    } finally {
      Module._free(at);
    }
  }

  const keyIds = new Map();
  const keyId = (code) => {
    if (!keyIds.has(code)) keyIds.set(code, keyIds.size + 1);
    return keyIds.get(code);
  };
  const taken = new Set();  // keys the host took: bound to an action, or the game's

  // The host names the key by e.code, where it sits, and binds it; 1 when it took it.
  function keyDown(e, [code, scan]) {
    if (!api.ready || api.finished) return false;
    const took = withText(e.code, (name) => Module._zd_key_down(keyId(e.code), name, code, scan)) !== 0;
    wakeUp();
    return took;
  }

  const onControl = (e) => e.target instanceof Element && e.target !== view && e.target.closest('button, input, select, textarea, a, dialog');

  window.addEventListener('keydown', (e) => {
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return;  // the browser's own shortcuts
    gesture();
    if (e.key === 'Tab') return;  // the browser moves the focus: no game reads Tab
    if (api.panelOpen || api.captureKey || onControl(e)) {
      // A function key never reloads or searches, whatever has the focus.
      if (/^F\d+$/.test(e.key)) e.preventDefault();
      // Choosing a key takes any but Esc, which keeps the one there.
      if (api.captureKey && e.key !== 'Escape') { e.preventDefault(); api.captureKey(e); }
      return;
    }
    const key = pcKey(e);
    if (!api.gateOpen) { e.preventDefault(); openGate(); return; }  // the gate's key is not the game's
    if (api.fatalShown && api.ready) { Module._zd_poke(); wakeUp(); }
    if (!e.repeat) {  // the game makes its own repeats
      if (keyDown(e, key || [0, 0])) taken.add(e.code);
      else taken.delete(e.code);
    }
    // Arrows and space never scroll, and a key the host took (F5, F1...)
    // or any function key does not reach the browser.
    if (key || taken.has(e.code) || /^F\d+$/.test(e.key)) e.preventDefault();
  }, true);

  window.addEventListener('keyup', (e) => {
    if (api.ready && keyIds.has(e.code)) withText(e.code, (name) => Module._zd_key_up(keyIds.get(e.code), name));
  }, true);

  // A click or tap on the picture: the gate, "Hit any key", and on touch
  // screens the title and the game's other waits for any key.
  window.addEventListener('pointerdown', (e) => {
    gesture();
    if (e.target.closest('button, input, select, label, dialog, .controls, a')) return;
    e.preventDefault();
    view.focus();
    if (!api.gateOpen) openGate();
    else if (api.fatalShown && api.ready) { Module._zd_poke(); wakeUp(); }
    else if (e.pointerType === 'touch') tapKey(e);
  });

  // Space, as if typed, where the game waits for any key. In the game's
  // menu a tap moves: the picture's top third up, its bottom third down,
  // between them it chooses.
  function tapKey(e) {
    if (!api.ready || api.finished) return;
    if (Module._zd_menu_open()) {
      const box = view.getBoundingClientRect();
      const at = (e.clientY - box.top) / box.height;
      if (at < 1 / 3) Module._zd_type(0, 72);
      else if (at > 2 / 3) Module._zd_type(0, 80);
      else Module._zd_type(13, 0);
    } else if (Module._zd_waits_for_key()) {
      Module._zd_type(32, 0);
    }
    wakeUp();
  }

  // An action of the window interface pressed on the screen (touch.js).
  const kActions = { left: 0, right: 1, jump: 2, end: 3, pause: 4, quicksave: 5, quickload: 6, rewind: 7, help: 8, timer: 9,
                     menu: 10, screenshot: 11 };
  function action(name, down, id) {
    if (!api.ready || api.finished) return;
    if (!api.gateOpen) { if (down) openGate(); return; }
    Module._zd_action(id, kActions[name], down ? 1 : 0);
    wakeUp();
  }

  // ------------------------------------------------------------ gamepads

  // Buttons by the standard mapping's numbers, which the host binds; the
  // left stick is the arrows. 1 when a pad is there, so the host looks again.
  const kButtons = 17;
  const padState = new Map();

  // Browsers tell of a pad once one of its buttons was pressed; until then
  // there is nothing to look at.
  let padsKnown = false;
  window.addEventListener('gamepadconnected', () => { padsKnown = true; wakeUp(); });

  function poll() {
    if (!padsKnown || !navigator.getGamepads) return 0;
    let any = 0;
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      any = 1;
      let heldNow = padState.get(pad.index);
      if (!heldNow) padState.set(pad.index, heldNow = new Set());
      const base = 1000 + pad.index * 100;
      const now = new Set();
      for (let button = 0; button < kButtons; ++button)
        if (pad.buttons[button] && pad.buttons[button].pressed) now.add(base + button);
      // The stick with some hysteresis, so one resting near the edge does not chatter.
      const axes = [[0, 'K', 'M'], [1, 'H', 'P']];
      for (const [axis] of axes) {
        const v = pad.axes[axis] || 0;
        for (const [sign, id] of [[-1, base + 50 + axis * 2], [1, base + 51 + axis * 2]]) {
          const was = heldNow.has(id);
          if (sign * v > 0.5 || (was && sign * v > 0.3)) now.add(id);
        }
      }
      for (const id of now)
        if (!heldNow.has(id)) {
          const offset = id - base;
          if (!api.gateOpen) openGate();  // the gate's button is not the game's
          else if (!api.ready || api.finished) continue;
          else if (offset >= 50) Module._zd_stick_down(id, axes[(offset - 50) >> 1][1 + ((offset - 50) & 1)].charCodeAt(0));
          else Module._zd_pad_down(id, offset);
          wakeUp();
        }
      for (const id of heldNow)
        if (!now.has(id) && api.ready) Module._zd_pad_up(id, id - base < 50 ? id - base : -1);
      padState.set(pad.index, now);
    }
    return any;
  }

  // ------------------------------------------------------------ page

  // Browsers allow sound, fullscreen and the wake lock only from a gesture.
  function gesture() { run(api.hooks.gesture); }

  function openGate() {
    if (api.gateOpen) return;
    api.gateOpen = true;
    $('gate').hidden = true;
    if (api.ready) Module._zd_open_gate();
    run(api.hooks.gate);
    wakeUp();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) {
      // A phone turned sideways, where it can be held so.
      stage.requestFullscreen()
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }
    view.focus();
  }

  $('fullscreen').addEventListener('click', (e) => {
    e.currentTarget.blur();
    toggleFullscreen();
  });
  $('again').addEventListener('click', () => {
    if (window.zeltrona.ended === 2) location.hash = '';  // what was asked for is not there: the plain game
    location.reload();
  });
  document.addEventListener('fullscreenchange', () => { layout(); view.focus(); });
  window.addEventListener('resize', layout);

  // Leaving with a game in progress asks first.
  window.addEventListener('beforeunload', (e) => {
    if (!api.playing || api.finished || api.leaving) return;
    e.preventDefault();
    e.returnValue = '';
  });

  function say(text, more, again, detail) {
    $('message-text').textContent = text;
    $('message-detail').textContent = detail || '';
    $('message-more').textContent = more || '';
    $('again').hidden = !again;
    $('message').hidden = false;
  }

  // ------------------------------------------------------------ storage

  // The quicksave and the settings live in /state, kept in the browser's
  // IndexedDB: read before the game starts, and written back whenever a
  // file there is synced (the game's writes sync their files, and wait for
  // it) or the page changed one.
  const storage = { syncs: 0, ok: false };
  function storeState() {
    if (storage.ok) Module.FS.syncfs(false, (err) => { if (err) console.warn('zeltrona: not stored:', err); });
  }
  function mountState() {
    const FS = Module.FS;
    FS.mkdir('/state');
    if (typeof IDBFS === 'undefined' || !window.indexedDB) return;
    try { FS.mount(IDBFS, {}, '/state'); } catch (e) { return; }
    const sync = IDBFS.syncfs;
    IDBFS.syncfs = (mount, populate, done) => sync(mount, populate, (err) => {
      if (!err && !populate) ++storage.syncs;
      done(err);
    });
    Module.addRunDependency('state');
    FS.syncfs(true, (err) => {
      if (err) console.warn('zeltrona: storage not read:', err);
      else storage.ok = true;
      Module.removeRunDependency('state');
    });
  }

  // ------------------------------------------------------------ what tests and measurements read

  const captures = new Map();
  const captureAt = new Set();
  const copyScreen = () => Module.HEAPU8.slice(Module._zd_screen(), Module._zd_screen() + 64000);
  window.zeltrona = {
    frame: () => (api.ready ? Module._zd_frames() : 0),
    gameFrame: () => (api.ready ? Module._zd_game_frame() : 0),
    screen: () => Array.from(copyScreen()),
    palette: () => Array.from(Module.HEAPU8.slice(Module._zd_palette(), Module._zd_palette() + 768)),
    captureAt: (frames) => frames.forEach((f) => captureAt.add(f)),
    forgetCaptures: () => captures.clear(),
    captured: (frame) => (captures.has(frame) ? Array.from(captures.get(frame)) : null),
    frameStarts: () => Array.from(new Float64Array(Module.HEAPU8.buffer, Module._zd_frame_starts(), Module._zd_frame_starts_count())),
    lateWakes: () => Module._zd_late_wakes(),
    stored: () => storage.syncs,
    audio: () => (api.sound ? api.sound.report() : { state: 'none', started: false, peak: 0, short: 0, lateTones: 0 }),
    titleAt: null,
    titlePaintedAt: null,
    ended: null,
  };

  // ------------------------------------------------------------ the game

  const zd = {
    present,
    sleep,
    poll,
    tone: (f, ticks, start) => { if (api.sound) api.sound.tone(f, ticks, start); },
    settingsRead() { run(api.hooks.settings); },
    titleShown() {
      $('loading').hidden = true;
      if (!api.gateOpen) $('gate').hidden = false;
      window.zeltrona.titleAt = performance.now();
      requestAnimationFrame(() => { window.zeltrona.titlePaintedAt = performance.now(); });
      captures.set(0, copyScreen());
    },
    frameEnd(frame) {
      if (!api.playing) { api.playing = true; run(api.hooks.started); updateHold(); }
      // Screens by the game's frame, the first time it is played.
      const played = Module._zd_game_frame();
      if (captureAt.has(played) && !captures.has(played)) captures.set(played, copyScreen());
    },
    fatal(message, detail, prompt) {
      api.fatalShown = true;
      $('loading').hidden = true;
      $('gate').hidden = true;
      say(message, prompt, false, detail ? '(' + detail + ')' : '');
    },
    ended(status, why) {
      api.finished = true;
      api.fatalShown = false;
      window.zeltrona.ended = status;
      $('loading').hidden = true;
      $('gate').hidden = true;
      say(why || 'The game has ended.', status === 0 ? 'Thank you for playing.' : '', true);
      if (status === 2) $('again').textContent = 'Play the game';
      run(api.hooks.ended, status);
    },
  };

  const args = [];
  if (!autostart) args.push('--gate');
  if (replay) args.push('--replay', replay);

  api.module = {
    zd,
    arguments: args,
    preRun: [mountState],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized() {
      api.ready = true;
      if (api.gateOpen) Module._zd_open_gate();
      if (held) Module._zd_hold(1);
      if (api.sound) api.sound.ready();
    },
    onAbort(what) { say('The game stopped unexpectedly.', String(what), true); },
  };

  // The game's script, and the service worker that keeps the site for
  // playing offline (not where the browser allows none: a file, or http
  // from another machine).
  function start() {
    if (api.asFile) return;
    const script = document.createElement('script');
    script.src = 'zeltrona.js';
    script.async = true;
    document.body.appendChild(script);
    if ('serviceWorker' in navigator && window.isSecureContext)
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('zeltrona: not kept for offline play:', e.message));
  }

  Object.assign(api, { withText, start, layout, wakeUp, say, action, openGate, toggleFullscreen, updateHold, gesture, storeState });

  viewCtx.fillStyle = '#000';
  viewCtx.fillRect(0, 0, 320, 200);
  view.focus();
  layout();
  if (location.protocol === 'file:') {
    // A file may not read the files beside it: the page must be served.
    $('loading').hidden = true;
    say('Opened as a file, the page cannot read the game.',
        'Serve its folder instead: for example run "python3 -m http.server" in it and open http://localhost:8000/. Any static web server will do.');
    api.asFile = true;
  }
  return api;
})();

var Module = zeltronaPage.module;
