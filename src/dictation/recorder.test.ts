import { act } from '@testing-library/react';
import { vi } from 'vitest';
import { FakeFailure, installFakeNative, uninstallFakeNative, type FakeNative } from '../platform/fakeNative';
import { installFakeAudio, uninstallFakeAudio } from './fakeAudio';
import { startRecording } from './recorder';

let fake: FakeNative;
let events: string[];

const callbacks = () => ({
  onRecordingStart: () => events.push('recording'),
  onRecordingStop: () => events.push('stopped'),
  onTranscribeStart: () => events.push('transcribing'),
  onTranscribeEnd: () => events.push('done'),
  onResult: (text: string) => events.push(`result:${text}`),
  onError: (message: string) => events.push(`error:${message}`),
});

const transcribeCalls = () => fake.calls.filter((c) => c.kind === 'command' && c.name === 'transcribe_audio').map((c) => c.args);

function decodedWav(args: Record<string, unknown>) {
  const bin = atob(args.audioBase64 as string);
  const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0));
  const view = new DataView(bytes.buffer);
  return { samples: view.getUint32(40, true) / 2, first: view.getInt16(44, true), rate: view.getUint32(24, true) };
}

const settle = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});

beforeEach(() => {
  events = [];
  fake = installFakeNative({ transcribe_audio: () => 'find all dates' });
});
afterEach(() => {
  uninstallFakeNative();
  uninstallFakeAudio();
  vi.useRealTimers();
});

describe('dictation recorder', () => {
  it.each([
    ['an audio worklet', { worklets: true }, 'worklet'],
    ['the script processor when worklets are missing', { worklets: false }, 'script'],
    ['the script processor when the worklet fails to load', { failWorklet: true }, 'script'],
  ])('captures through %s, resamples to 16 kHz and sends the WAV with the language', async (_name, options, kind) => {
    const audio = installFakeAudio(options);
    const handle = await startRecording(callbacks(), 'nl');
    expect(audio.contexts[0].capture!.kind).toBe(kind);
    if (kind === 'script') expect((audio.contexts[0].capture!.node as unknown as { size: number }).size).toBe(4096);
    audio.feed(new Array(24_000).fill(0.5));
    audio.feed(new Array(24_000).fill(0.5));
    handle.stop();
    await settle();
    expect(events).toEqual(['recording', 'stopped', 'transcribing', 'result:find all dates', 'done']);
    const [args] = transcribeCalls();
    expect(args.language).toBe('nl');
    expect(decodedWav(args)).toEqual({ samples: 16_000, first: 16383, rate: 16_000 });
    expect(audio.tracksStopped()).toBe(true);
    expect(audio.contexts[0].closed).toBe(true);
    if ('failWorklet' in options) expect(audio.revoked).toEqual(['blob:recorder']);
  });

  it('stopping at once says no audio was recorded and calls nothing; a second stop does nothing', async () => {
    installFakeAudio();
    const handle = await startRecording(callbacks());
    handle.stop();
    handle.stop();
    await settle();
    expect(events).toEqual(['recording', 'stopped', 'error:No audio recorded']);
    expect(transcribeCalls()).toEqual([]);
  });

  it('stops by itself after 60 seconds, reports the limit and still transcribes', async () => {
    vi.useFakeTimers();
    const audio = installFakeAudio({ rate: 16_000 });
    await startRecording(callbacks(), null);
    audio.feed([0.25, 0.25]);
    await act(async () => {
      vi.advanceTimersByTime(60_000);
    });
    await settle();
    expect(events).toEqual([
      'recording', 'stopped', 'error:Maximum recording length reached (60s)', 'transcribing', 'result:find all dates', 'done',
    ]);
    expect(transcribeCalls()[0].language).toBeNull();
    expect(decodedWav(transcribeCalls()[0]).samples).toBe(2);
  });

  it.each([
    ['an empty text', () => '', 'error:Transcription returned empty'],
    ['a message from the native side', () => { throw new FakeFailure('Audio payload exceeds the 25 MB limit'); }, 'error:Audio payload exceeds the 25 MB limit'],
  ])('reports %s', async (_name, handler, line) => {
    fake.on('transcribe_audio', handler);
    const audio = installFakeAudio({ rate: 16_000 });
    const handle = await startRecording(callbacks());
    audio.feed([0.1]);
    handle.stop();
    await settle();
    expect(events).toEqual(['recording', 'stopped', 'transcribing', line, 'done']);
  });

  it('says so when the web view has no media devices, and throws a refused microphone to the caller', async () => {
    uninstallFakeAudio();
    const handle = await startRecording(callbacks());
    handle.stop();
    expect(events).toEqual(['error:MediaDevices API not available in this webview']);

    installFakeAudio();
    const refusal = new DOMException('Permission denied', 'NotAllowedError');
    (navigator.mediaDevices.getUserMedia as ReturnType<typeof vi.fn>).mockRejectedValueOnce(refusal);
    await expect(startRecording(callbacks())).rejects.toBe(refusal);
  });
});
