// The speaker's samples, made on the audio thread: the tone synthesizer
// (zeltrona-speaker.wasm) fed with the tones the game posts ahead. Loaded as
// the audio worklet's module, or as a plain script where there is no
// worklet (then the page's thread renders through a ScriptProcessorNode).
'use strict';

const kTickSeconds = 2048 / 1193180;
const kQuietTicks = 0.25 / kTickSeconds;

class SpeakerCore {
  constructor(module, rate, leadMs) {
    const nothing = () => 0;
    // The synthesizer asks nothing of the world; a stub for whatever its C
    // library names.
    const imports = {};
    for (const i of WebAssembly.Module.imports(module)) (imports[i.module] ||= {})[i.name] = nothing;
    this.x = new WebAssembly.Instance(module, imports).exports;
    if (this.x._initialize) this.x._initialize();
    this.x.speaker_start(rate, leadMs, 1);
    this.offset = null;  // tone clock seconds less the context's time
    this.short = 0;      // blocks given silence because the clock was not known yet
    this.leadTicks = leadMs / 1000 / kTickSeconds;
    // Quiet: the last tone ended a while ago and the sound has died away;
    // nothing is made then until the next tone comes.
    this.soundsUntil = -Infinity;  // tone clock where the last tone posted ends
    this.silentBlocks = 0;
    this.fresh = false;            // tones came since the last block
  }

  take(d) {
    if (d.offset !== undefined) this.offset = d.offset;
    if (d.tones) {
      const t = d.tones;
      for (let i = 0; i < t.length; i += 3) {
        if (t[i + 2] < 0) this.x.speaker_silence();
        else {
          this.x.speaker_tone(t[i], t[i + 1], t[i + 2]);
          this.soundsUntil = Math.max(this.soundsUntil, t[i + 2] + t[i + 1]);
        }
      }
      this.fresh = true;
    }
    return d.report ? { late: this.x.speaker_late_starts(), dropped: this.x.speaker_dropped(), short: this.short } : null;
  }

  render(out, time) {
    if (this.offset === null) {
      out.fill(0);
      return;
    }
    const clock = (time + this.offset) / kTickSeconds;
    if (!this.fresh && this.silentBlocks > 16 && clock - this.leadTicks > this.soundsUntil + kQuietTicks) {
      out.fill(0);
      return;
    }
    this.fresh = false;
    const at = this.x.speaker_render(out.length, clock);
    const block = new Float32Array(this.x.memory.buffer, at, out.length);
    out.set(block);
    let loud = false;
    for (let i = 0; i < block.length && !loud; ++i) loud = Math.abs(block[i]) > 1e-6;
    this.silentBlocks = loud ? 0 : this.silentBlocks + 1;
  }
}

if (typeof AudioWorkletProcessor === 'function') {
  class Speaker extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const { module, leadMs } = options.processorOptions;
      this.core = new SpeakerCore(module, sampleRate, leadMs);
      this.port.onmessage = (e) => {
        const report = this.core.take(e.data);
        if (report) this.port.postMessage(report);
      };
    }
    process(inputs, outputs) {
      this.core.render(outputs[0][0], currentTime);
      return true;
    }
  }
  registerProcessor('zd-speaker', Speaker);
} else {
  self.ZeltronaSpeakerCore = SpeakerCore;
}
