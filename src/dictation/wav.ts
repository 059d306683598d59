// The sound side of dictation, kept pure: joining captured chunks, linear
// resampling to the speech model's rate, and the 16-bit mono WAV file the
// native side reads.

/** The rate the speech model takes. */
export const TARGET_SAMPLE_RATE = 16_000;

/** All chunks in order as one array, allocated once. */
export function joinChunks(chunks: readonly Float32Array[]): Float32Array {
  const out = new Float32Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

/** `samples` from `fromRate` to `toRate` by linear interpolation; unchanged when equal. */
export function resampleLinear(samples: Float32Array, fromRate: number, toRate: number): Float32Array {
  if (fromRate === toRate) return samples;
  const ratio = fromRate / toRate;
  const out = new Float32Array(Math.round(samples.length / ratio));
  const last = samples.length - 1;
  for (let k = 0; k < out.length; k++) {
    const p = k * ratio;
    const i = Math.floor(p);
    const j = Math.min(i + 1, last);
    const f = p - i;
    out[k] = samples[i] * (1 - f) + samples[j] * f;
  }
  return out;
}

/**
 * A mono 16-bit PCM WAV file. Samples are clamped to -1…1; negative ones
 * scale by 32,768 and the others by 32,767, so both ends fit without wrapping.
 */
export function encodeWav(samples: Float32Array, sampleRate = TARGET_SAMPLE_RATE): Uint8Array {
  const n = samples.length;
  const bytes = new Uint8Array(44 + 2 * n);
  const view = new DataView(bytes.buffer);
  const ascii = (at: number, text: string) => {
    for (let i = 0; i < text.length; i++) bytes[at + i] = text.charCodeAt(i);
  };
  ascii(0, 'RIFF');
  view.setUint32(4, 36 + 2 * n, true);
  ascii(8, 'WAVE');
  ascii(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  ascii(36, 'data');
  view.setUint32(40, 2 * n, true);
  for (let k = 0; k < n; k++) {
    const s = Math.max(-1, Math.min(1, samples[k]));
    view.setInt16(44 + 2 * k, Math.trunc(s < 0 ? s * 32768 : s * 32767), true);
  }
  return bytes;
}

/** Standard base64 with padding, built in slices so long files do not overflow the call stack. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary);
}
