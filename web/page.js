// The page around the game: picture, keys, gamepads, sound, the gate that
// unlocks the sound, and what the page says. The game itself runs in
// zeltrona.js and calls Module.zd (hosts/web/web_host.cpp).
//
// Address settings: #autostart skips the gate (sound waits for the first
// click or key); #replay=NAME plays a packed key script in real time.
'use strict';

var Module = (function () {
  const settings = new Map(location.hash.slice(1).split('&').filter(Boolean).map((part) => {
    const eq = part.indexOf('=');
    return eq < 0 ? [decodeURIComponent(part), ''] : [decodeURIComponent(part.slice(0, eq)), decodeURIComponent(part.slice(eq + 1))];
  }));
  const autostart = settings.has('autostart');
  const replay = settings.get('replay') || '';

  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const view = $('screen');
  const viewCtx = view.getContext('2d', { alpha: false });
  const picture = document.createElement('canvas');
  picture.width = 320;
  picture.height = 200;
  const pictureCtx = picture.getContext('2d', { alpha: false });
  let shown = false;  // a picture has been drawn

  let ready = false;      // the game's functions can be called
  let gateOpen = autostart;
  let finished = false;
  let fatalShown = false;

  // ------------------------------------------------------------ picture

  // The 4:3 picture, as large as fits, drawn at whole multiples of 320x200
  // (nearest) and shown at its size (smoothed only by the fraction left).
  function layout() {
    const areaW = stage.clientWidth, areaH = stage.clientHeight;
    let w = areaW, h = Math.floor(areaW * 3 / 4);
    if (h > areaH) { h = areaH; w = Math.floor(areaH * 4 / 3); }
    w = Math.max(w, 1);
    h = Math.max(h, 1);
    const dpr = window.devicePixelRatio || 1;
    const fx = Math.max(1, Math.ceil(w * dpr / 320)), fy = Math.max(1, Math.ceil(h * dpr / 200));
    view.style.width = w + 'px';
    view.style.height = h + 'px';
    if (view.width !== 320 * fx || view.height !== 200 * fy) {
      view.width = 320 * fx;
      view.height = 200 * fy;
    }
    drawView();
  }

  function drawView() {
    viewCtx.imageSmoothingEnabled = false;
    if (shown) viewCtx.drawImage(picture, 0, 0, view.width, view.height);
    else { viewCtx.fillStyle = '#000'; viewCtx.fillRect(0, 0, view.width, view.height); }
  }

  function present(rgba) {
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, rgba, 320 * 200 * 4);
    pictureCtx.putImageData(new ImageData(pixels, 320, 200), 0, 0);
    shown = true;
    drawView();
  }

  // ------------------------------------------------------------ waits

  // A task of its own: a timer started from a message is not held to the
  // 4 ms that nested timers are, so short waits stay short.
  const channel = new MessageChannel();
  const hops = [];
  channel.port1.onmessage = () => hops.shift()();
  const nextTask = () => new Promise((resolve) => { hops.push(resolve); channel.port2.postMessage(0); });

  let wakeSleeper = null;
  function wakeUp() { if (wakeSleeper) wakeSleeper(); }

  function whenVisible(then) {
    const on = () => { if (!document.hidden) { document.removeEventListener('visibilitychange', on); then(); } };
    document.addEventListener('visibilitychange', on);
  }

  // Sleeps `ms`, timed to a fraction of a millisecond: a timer for the bulk,
  // then tasks until the time is up. A key ends it early; a hidden page holds
  // it until it is shown again.
  function sleep(ms) {
    return new Promise((resolve) => {
      const until = performance.now() + ms;
      let done = false, timer = 0;
      const finish = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        wakeSleeper = null;
        resolve();
      };
      wakeSleeper = finish;
      const step = () => {
        if (done) return;
        if (document.hidden) { whenVisible(step); return; }
        const left = until - performance.now();
        if (left <= 0) { finish(); return; }
        nextTask().then(() => {
          if (done) return;
          if (left >= 1.5) timer = setTimeout(step, Math.floor(left - 0.5));
          else step();
        });
      };
      step();
    });
  }

  // ------------------------------------------------------------ keys

  const extended = { ArrowUp: 'H', ArrowDown: 'P', ArrowLeft: 'K', ArrowRight: 'M',
                     Home: 'G', End: 'O', PageUp: 'I', PageDown: 'Q', Insert: 'R', Delete: 'S' };
  const control = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };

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

  const keyIds = new Map();
  const keyId = (code) => {
    if (!keyIds.has(code)) keyIds.set(code, keyIds.size + 1);
    return keyIds.get(code);
  };
  const taken = new Set();  // keys the host took: bound to an action, or the game's

  // The host names the key by e.code, where it sits, and binds it; 1 when it took it.
  function keyDown(e, [code, scan]) {
    if (!ready || finished) return false;
    const took = Module.ccall('zd_key_down', 'number', ['number', 'string', 'number', 'number'],
                              [keyId(e.code), e.code, code, scan]) !== 0;
    wakeUp();
    return took;
  }

  window.addEventListener('keydown', (e) => {
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return;  // the browser's own shortcuts
    const key = pcKey(e);
    gesture();
    if (!gateOpen) { e.preventDefault(); openGate(); return; }  // the gate's key is not the game's
    if (fatalShown && ready) { Module._zd_poke(); wakeUp(); }
    if (!e.repeat) {  // the game makes its own repeats
      if (keyDown(e, key || [0, 0])) taken.add(e.code);
      else taken.delete(e.code);
    }
    // Arrows and space never scroll, Tab keeps the focus here, and a key the
    // host took (F5, F1...) does not reach the browser.
    if (key || taken.has(e.code)) e.preventDefault();
  }, true);

  window.addEventListener('keyup', (e) => {
    if (ready && keyIds.has(e.code)) Module.ccall('zd_key_up', null, ['number', 'string'], [keyIds.get(e.code), e.code]);
  }, true);

  window.addEventListener('blur', () => { if (ready) Module._zd_keys_lost(); });

  window.addEventListener('pointerdown', (e) => {
    gesture();
    if (e.target.closest('button')) return;
    e.preventDefault();
    view.focus();
    if (!gateOpen) openGate();
    else if (fatalShown && ready) { Module._zd_poke(); wakeUp(); }
  });

  // ------------------------------------------------------------ gamepads

  // Buttons by the standard mapping's numbers, which the host binds; the
  // left stick is the arrows.
  const kButtons = 17;
  const padState = new Map();

  function poll() {
    if (!navigator.getGamepads) return;
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      let held = padState.get(pad.index);
      if (!held) padState.set(pad.index, held = new Set());
      const base = 1000 + pad.index * 100;
      const now = new Set();
      for (let button = 0; button < kButtons; ++button)
        if (pad.buttons[button] && pad.buttons[button].pressed) now.add(base + button);
      // The stick with some hysteresis, so one resting near the edge does not chatter.
      const axes = [[0, 'K', 'M'], [1, 'H', 'P']];
      for (const [axis] of axes) {
        const v = pad.axes[axis] || 0;
        for (const [sign, id] of [[-1, base + 50 + axis * 2], [1, base + 51 + axis * 2]]) {
          const was = held.has(id);
          if (sign * v > 0.5 || (was && sign * v > 0.3)) now.add(id);
        }
      }
      for (const id of now)
        if (!held.has(id)) {
          const offset = id - base;
          if (!gateOpen) openGate();
          else if (!ready || finished) continue;
          else if (offset >= 50) Module._zd_stick_down(id, axes[(offset - 50) >> 1][1 + ((offset - 50) & 1)].charCodeAt(0));
          else Module._zd_pad_down(id, offset);
          wakeUp();
        }
      for (const id of held)
        if (!now.has(id) && ready) Module._zd_pad_up(id, id - base < 50 ? id - base : -1);
      padState.set(pad.index, now);
    }
  }

  // ------------------------------------------------------------ sound

  // The speaker's samples come from the game (its tone synthesizer); the
  // worklet only plays what it was given, from a small ring.
  const speakerSource = `
    class Speaker extends AudioWorkletProcessor {
      constructor() {
        super();
        this.ring = new Float32Array(16384);
        this.written = 0;
        this.read = 0;
        this.quanta = 0;
        this.short = 0;
        this.port.onmessage = (e) => {
          const d = e.data;
          for (let i = 0; i < d.length; i++) this.ring[(this.written + i) & 16383] = d[i];
          this.written += d.length;
        };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        const n = Math.min(out.length, this.written - this.read);
        for (let i = 0; i < n; i++) out[i] = this.ring[(this.read + i) & 16383];
        for (let i = n; i < out.length; i++) out[i] = 0;
        if (n < out.length && this.written > 0) this.short++;
        this.read += n;
        if (++this.quanta % 2 === 0) this.port.postMessage([this.read, this.short]);
        return true;
      }
    }
    registerProcessor('zd-speaker', Speaker);`;

  const audio = { ctx: null, analyser: null, node: null, written: 0, short: 0, started: false };
  const kLeadMs = 12;         // how far the sound trails the game's clock
  const kBufferedMs = 24;     // what the worklet holds ahead

  function render(count) {
    const at = Module._zd_audio_render(count);
    return Module.HEAPF32.slice(at >> 2, (at >> 2) + count);
  }

  // Keeps the worklet's ring filled: what it took since is rendered now, at
  // the game's clock; the ring starts out filled with silence, so the sound
  // trails the clock by the same amount throughout.
  function topUp(read) {
    const target = Math.round(audio.ctx.sampleRate * kBufferedMs / 1000);
    const want = target - (audio.written - read);
    if (want <= 0) return;
    const block = audio.written === 0 ? new Float32Array(want) : render(Math.min(want, 8192));
    audio.written += block.length;  // before the transfer empties it
    audio.node.port.postMessage(block, [block.buffer]);
  }

  async function startAudio() {
    const ctx = new AudioContext({ latencyHint: 'interactive' });
    audio.ctx = ctx;
    audio.analyser = ctx.createAnalyser();
    audio.analyser.fftSize = 2048;
    audio.analyser.connect(ctx.destination);
    if (ctx.audioWorklet) {
      const url = URL.createObjectURL(new Blob([speakerSource], { type: 'text/javascript' }));
      await ctx.audioWorklet.addModule(url);
      URL.revokeObjectURL(url);
      audio.node = new AudioWorkletNode(ctx, 'zd-speaker', { numberOfInputs: 0, outputChannelCount: [1] });
      audio.node.port.onmessage = (e) => { audio.short = e.data[1]; if (audio.started) topUp(e.data[0]); };
    } else {
      // Pages not served from a secure origin get no worklet: the older node
      // does the same on the page's own thread.
      audio.node = ctx.createScriptProcessor(1024, 0, 1);
      audio.node.onaudioprocess = (e) => {
        const out = e.outputBuffer.getChannelData(0);
        if (audio.started) out.set(render(out.length)); else out.fill(0);
      };
    }
    audio.node.connect(audio.analyser);
    const begin = () => {
      if (audio.started || !ready) return;
      Module._zd_audio_start(ctx.sampleRate, kLeadMs);
      audio.started = true;
      if (audio.node.port) topUp(0);
    };
    begin();
    audio.begin = begin;
    if (document.hidden) ctx.suspend();
  }

  // Browsers allow sound only from a gesture: the first click or key.
  function gesture() {
    if (!audio.ctx) startAudio().catch((e) => console.warn('zeltrona: no sound:', e.message));
    else if (audio.ctx.state === 'suspended' && !document.hidden) audio.ctx.resume();
  }

  document.addEventListener('visibilitychange', () => {
    if (ready) Module._zd_hold(document.hidden ? 1 : 0);
    if (audio.ctx) {
      if (document.hidden) audio.ctx.suspend();
      else audio.ctx.resume();
    }
    if (!document.hidden) wakeUp();
  });

  // ------------------------------------------------------------ page

  function openGate() {
    gateOpen = true;
    $('gate').hidden = true;
    if (ready) Module._zd_open_gate();
    wakeUp();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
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

  function say(text, more, again, detail) {
    $('message-text').textContent = text;
    $('message-detail').textContent = detail || '';
    $('message-more').textContent = more || '';
    $('again').hidden = !again;
    $('message').hidden = false;
  }

  // What tests and measurements read (the page plays without them).
  const captures = new Map();
  const captureAt = new Set();
  const copyScreen = () => Module.HEAPU8.slice(Module._zd_screen(), Module._zd_screen() + 64000);
  window.zeltrona = {
    frame: () => (ready ? Module._zd_frames() : 0),
    screen: () => Array.from(copyScreen()),
    palette: () => Array.from(Module.HEAPU8.slice(Module._zd_palette(), Module._zd_palette() + 768)),
    captureAt: (frames) => frames.forEach((f) => captureAt.add(f)),
    captured: (frame) => (captures.has(frame) ? Array.from(captures.get(frame)) : null),
    frameStarts: () => Array.from(new Float64Array(Module.HEAPU8.buffer, Module._zd_frame_starts(), Module._zd_frame_starts_count())),
    lateWakes: () => Module._zd_late_wakes(),
    audio: () => {
      const a = { state: audio.ctx ? audio.ctx.state : 'none', started: audio.started, peak: 0, short: audio.short,
                  lateTones: ready ? Module._zd_audio_late_starts() : 0 };
      if (audio.analyser) {
        const b = new Float32Array(audio.analyser.fftSize);
        audio.analyser.getFloatTimeDomainData(b);
        for (const v of b) a.peak = Math.max(a.peak, Math.abs(v));
      }
      return a;
    },
    titleAt: null,
    titlePaintedAt: null,
    ended: null,
  };

  view.focus();
  layout();
  if (!autostart) $('gate').hidden = false;

  const zd = {
    present,
    sleep,
    poll,
    titleShown() {
      $('loading').hidden = true;
      window.zeltrona.titleAt = performance.now();
      requestAnimationFrame(() => { window.zeltrona.titlePaintedAt = performance.now(); });
      captures.set(0, copyScreen());
    },
    frameEnd(frame) {
      if (captureAt.has(frame)) captures.set(frame, copyScreen());
    },
    fatal(message, detail, prompt) {
      fatalShown = true;
      $('loading').hidden = true;
      $('gate').hidden = true;
      say(message, prompt, false, detail ? '(' + detail + ')' : '');
    },
    ended(status, why) {
      finished = true;
      fatalShown = false;
      window.zeltrona.ended = status;
      $('loading').hidden = true;
      $('gate').hidden = true;
      say(why || 'The game has ended.', status === 0 ? 'Thank you for playing.' : '', true);
      if (status === 2) $('again').textContent = 'Play the game';
    },
  };

  const args = [];
  if (!autostart) args.push('--gate');
  if (replay) args.push('--replay', replay);

  return {
    zd,
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized() {
      ready = true;
      if (gateOpen) Module._zd_open_gate();
      if (document.hidden) Module._zd_hold(1);
      if (audio.begin) audio.begin();
    },
    onAbort(what) { say('The game stopped unexpectedly.', String(what), true); },
  };
})();
