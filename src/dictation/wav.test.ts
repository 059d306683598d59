import { bytesToBase64, encodeWav, joinChunks, resampleLinear } from './wav';

describe('WAV encoding', () => {
  it('writes the 44-byte mono 16 kHz header and the samples as 16-bit integers', () => {
    const bytes = encodeWav(new Float32Array([1, -1, 0.5, 0, 2, -3, -0.5]));
    const view = new DataView(bytes.buffer);
    const ascii = (at: number) => String.fromCharCode(...bytes.subarray(at, at + 4));
    expect(bytes.length).toBe(44 + 14);
    expect([ascii(0), ascii(8), ascii(12), ascii(36)]).toEqual(['RIFF', 'WAVE', 'fmt ', 'data']);
    expect([view.getUint32(4, true), view.getUint32(16, true), view.getUint16(20, true), view.getUint16(22, true)]).toEqual([50, 16, 1, 1]);
    expect([view.getUint32(24, true), view.getUint32(28, true), view.getUint16(32, true), view.getUint16(34, true)]).toEqual([16000, 32000, 2, 16]);
    expect(view.getUint32(40, true)).toBe(14);
    const samples = Array.from({ length: 7 }, (_, k) => view.getInt16(44 + 2 * k, true));
    expect(samples).toEqual([32767, -32768, 16383, 0, 32767, -32768, -16384]);
  });

  it('an empty recording is a bare header', () => {
    const bytes = encodeWav(new Float32Array(0));
    expect(bytes.length).toBe(44);
    expect(new DataView(bytes.buffer).getUint32(4, true)).toBe(36);
  });

  it('base64 matches the standard alphabet with padding, also past the slice size', () => {
    expect(bytesToBase64(new Uint8Array([77, 97]))).toBe('TWE=');
    const big = new Uint8Array(100_000).map((_, i) => i % 251);
    expect(atob(bytesToBase64(big)).length).toBe(100_000);
    expect(atob(bytesToBase64(big)).charCodeAt(99_999)).toBe(99_999 % 251);
  });
});

describe('resampling', () => {
  it('48 kHz to 16 kHz keeps every third sample of a ramp; equal rates pass through', () => {
    const ramp = Float32Array.from({ length: 48_000 }, (_, i) => i / 48_000);
    const out = resampleLinear(ramp, 48_000, 16_000);
    expect(out.length).toBe(16_000);
    expect(out[1]).toBeCloseTo(3 / 48_000, 7);
    expect(out[15_999]).toBeCloseTo(47_997 / 48_000, 7);
    const same = new Float32Array([0.1, 0.2]);
    expect(resampleLinear(same, 16_000, 16_000)).toBe(same);
  });

  it('interpolates between neighbours when upsampling and holds the last sample', () => {
    expect(Array.from(resampleLinear(new Float32Array([0, 1]), 8_000, 16_000))).toEqual([0, 0.5, 1, 1]);
    expect(Array.from(resampleLinear(new Float32Array([0, 1, 2, 3, 4]), 44_100, 16_000)).length).toBe(2);
  });

  it('joins chunks in order', () => {
    expect(Array.from(joinChunks([new Float32Array([1, 2]), new Float32Array([]), new Float32Array([3])]))).toEqual([1, 2, 3]);
  });
});
