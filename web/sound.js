// The speaker: the game posts its tones, each with its start on the tone
// clock, and the audio worklet (speaker.js) makes the samples on the audio
// thread with the window's synthesizer (zeltrona-speaker.wasm). The page's
// thread only posts, so a busy page neither starves the sound nor makes a
// tone late. The sound trails the game's clock by kLeadMs.
'use strict';

(function (page) {
  const kTickSeconds = 2048 / 1193180;
  const kLeadMs = 15;

  const s = {
    ctx: null, gain: null, node: null, core: null,
    running: false,     // the context runs: tones are posted
    tones: [],          // posted at the next flush
    offset: null,       // tone clock seconds less the context's time, at its least
    offsetAt: 0,
    report: { late: 0, dropped: 0, short: 0 },
    analyser: null,     // made when asked for (tests): it costs a little all the time
    quiet: false,       // resting for want of tones
    waking: false,      // from the rest, for a tone
    soundsUntil: 0,     // game seconds where the last tone posted ends
    posted: 0,          // tones posted, for measurements
  };
  const speakerModule = page.asFile ? null
    : fetch('zeltrona-speaker.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));

  // The context's time read on this thread trails what the audio thread has
  // made by up to a block, so the smallest difference seen is the truest; it
  // may creep up a millisecond a second, for the clocks' drift.
  function offset() {
    const now = Module._zd_clock_ms() / 1000;
    const sample = now - s.ctx.currentTime;
    if (s.offset === null || sample < s.offset + (now - s.offsetAt) * 0.001) {
      s.offset = sample;
      s.offsetAt = now;
    }
    return s.offset + (now - s.offsetAt) * 0.001;
  }

  function post(message) {
    if (s.node && s.node.port) s.node.port.postMessage(message);
    else if (s.core) s.report = s.core.take(message) || s.report;
  }

  // A tone, or a silence (start < 0), to go at the next flush.
  function tone(frequency, ticks, start) {
    if (!s.running) return;
    s.tones.push(frequency, ticks, start);
    s.soundsUntil = Math.max(s.soundsUntil, (start + ticks) * kTickSeconds);
  }

  // Two seconds after the last tone ended the context rests, as the
  // window's sound device does: the audio thread would wake hundreds of
  // times a second for silence. The next tone wakes it, in a few
  // milliseconds, well within the sound's lead.
  const kQuietSeconds = 2;
  function flush() {
    if (!s.running) return;
    if (s.tones.length) {
      if (s.quiet) {
        if (!s.waking) { s.waking = true; s.ctx.resume(); }
        return;  // posted once it runs
      }
      post({ tones: Float64Array.from(s.tones), offset: offset() });
      s.posted += s.tones.length / 3;
      s.tones.length = 0;
    } else if (!s.quiet && s.ctx.state === 'running' && Module._zd_clock_ms() / 1000 > s.soundsUntil + kQuietSeconds) {
      s.quiet = true;
      s.ctx.suspend();
    }
  }

  function applyVolume() {
    if (s.gain) s.gain.gain.value = page.settings.mute ? 0 : page.settings.volume / 100;
  }

  async function start() {
    // The speaker's sound stops below 8 kHz: a rate of 22050 loses nothing of
    // it and halves the work.
    const ctx = new AudioContext({ latencyHint: 'playback', sampleRate: 22050 });
    s.ctx = ctx;
    s.gain = ctx.createGain();
    s.gain.connect(ctx.destination);
    applyVolume();
    const module = await speakerModule;
    const lead = Math.max(kLeadMs, (ctx.baseLatency || 0) * 1000 * 1.5 + 5);
    s.lead = lead / 1000;
    if (ctx.audioWorklet) {
      await ctx.audioWorklet.addModule('speaker.js');
      s.node = new AudioWorkletNode(ctx, 'zd-speaker', {
        numberOfInputs: 0, outputChannelCount: [1], processorOptions: { module, leadMs: lead },
      });
      s.node.port.onmessage = (e) => { s.report = e.data; };
    } else {
      // Pages not served from a secure origin get no worklet: the older node
      // does the same on the page's own thread.
      await new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'speaker.js';
        script.onload = resolve;
        script.onerror = reject;
        document.head.appendChild(script);
      });
      // Its blocks are made whole ahead of time: the sound trails by one more.
      s.core = new window.ZeltronaSpeakerCore(module, ctx.sampleRate, lead + 1024 / ctx.sampleRate * 1000);
      s.node = ctx.createScriptProcessor(1024, 0, 1);
      s.node.onaudioprocess = (e) => s.core.render(e.outputBuffer.getChannelData(0), ctx.currentTime);
    }
    s.node.connect(s.gain);
    ctx.onstatechange = changed;
    changed();
  }

  // Tones go to the worklet only while its context runs or rests; the
  // clock's offset is found anew each time it starts again.
  function changed() {
    const state = s.ctx.state;
    if (state === 'running' && s.quiet) {
      s.quiet = s.waking = false;
      s.soundsUntil = Module._zd_clock_ms() / 1000;
    }
    const running = (state === 'running' || s.quiet) && page.ready && !page.settings.mute;
    if (running && state === 'running' && !s.started) {
      s.offset = null;
      let o = offset();
      // Tones that waited for the wake start no later than their time: the
      // sound trails the more, and comes back as the offset creeps up.
      for (let i = 2; i < s.tones.length; i += 3)
        if (s.tones[i] >= 0) o = Math.min(o, s.tones[i] * kTickSeconds - s.ctx.currentTime + s.lead - 0.005);
      s.offset = o;
      post({ offset: o });
    }
    s.started = state === 'running';
    s.running = running;
    if (!running) s.tones.length = 0;
    else flush();
    note();
  }

  // Until the browser lets the page sound, the page says what starts it.
  function note() {
    page.$('sound-note').hidden = !(page.gateOpen && !page.settings.mute && !page.asFile && (!s.ctx || (s.ctx.state !== 'running' && !s.quiet)));
  }

  page.hooks.gesture.push(() => {
    if (page.settings.mute || page.asFile) return;
    if (!s.ctx) start().catch((e) => console.warn('zeltrona: no sound:', e.message));
    else if (s.ctx.state === 'suspended' && !s.quiet && !document.hidden) s.ctx.resume();
  });
  page.hooks.hold.push((held) => {
    if (!s.ctx) return;
    if (held) s.ctx.suspend();
    else if (!page.settings.mute && !s.quiet) s.ctx.resume();
  });
  page.hooks.started.push(note);
  page.hooks.gate.push(note);

  page.sound = {
    tone,
    flush,
    // The player changed the volume or muting.
    settingsChanged() {
      applyVolume();
      note();
      if (!s.ctx) return;
      if (page.settings.mute) s.ctx.suspend();
      else if (!document.hidden && !s.quiet) s.ctx.resume();
      changed();
    },
    ready() { if (s.ctx) changed(); },
    report() {
      post({ report: true });
      const a = { state: s.ctx ? (s.quiet ? 'resting' : s.ctx.state) : 'none', started: s.running, peak: 0, short: s.report.short,
                  lateTones: s.report.late, dropped: s.report.dropped, tones: s.posted };
      if (s.ctx && !s.analyser) {
        s.analyser = s.ctx.createAnalyser();
        s.analyser.fftSize = 2048;
        s.gain.connect(s.analyser);
      }
      if (s.analyser) {
        const b = new Float32Array(s.analyser.fftSize);
        s.analyser.getFloatTimeDomainData(b);
        for (const v of b) a.peak = Math.max(a.peak, Math.abs(v));
      }
      return a;
    },
  };
})(zeltronaPage);
