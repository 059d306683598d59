import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { vi } from 'vitest';
import { AiPanel } from '../panels/ai/AiPanel';
import { dictation } from '../panels/ai/dictation';
import { installFakeNative, uninstallFakeNative, type FakeNative } from '../platform/fakeNative';
import { renderInLocale, resetShell } from '../shell/testing';
import { useInterfaceStore } from '../state/store';
import { installFakeAudio, uninstallFakeAudio, type FakeAudio } from './fakeAudio';
import { registerDictationRecorder } from './register';

let fake: FakeNative;
let audio: FakeAudio;
let reply: (text: string) => void;
const s = () => useInterfaceStore.getState();
const mic = () => screen.getByRole('button', { name: /Voice input|Stop recording|Transcribing/ });
const press = async () => {
  const before = mic().getAttribute('title');
  const contexts = audio.contexts.length;
  fireEvent.click(mic());
  // Settled once the recording started, stopped or failed.
  await waitFor(() => expect(mic().getAttribute('title') !== before || (before === 'Voice input' && s().aiDraft.startsWith('[') ) || audio.contexts.length > contexts).toBe(true));
  await flush();
};
const flush = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

beforeEach(async () => {
  // The recorder loads on first use; loading it here keeps the presses below prompt.
  await import('./recorder');
  resetShell();
  registerDictationRecorder();
  fake = installFakeNative({
    transcribe_audio: () => new Promise((resolve) => (reply = resolve)),
  });
  audio = installFakeAudio({ rate: 16_000 });
});
afterEach(() => {
  cleanup();
  uninstallFakeNative();
  uninstallFakeAudio();
  dictation.service = null;
});

describe('the AI panel microphone', () => {
  it('records, transcribes with the button disabled, then appends the text after a blank', async () => {
    act(() => s().setAiDraft('match'));
    renderInLocale(<AiPanel />);
    expect(mic().getAttribute('title')).toBe('Voice input');
    await press();
    expect(mic().getAttribute('title')).toBe('Stop recording');
    audio.feed([0.5]);
    await press();
    expect(mic().getAttribute('title')).toBe('Transcribing...');
    expect((mic() as HTMLButtonElement).disabled).toBe(true);
    await act(async () => reply('dates'));
    await flush();
    expect(s().aiDraft).toBe('match dates');
    expect((mic() as HTMLButtonElement).disabled).toBe(false);
    expect(mic().getAttribute('title')).toBe('Voice input');
  });

  it.each([
    ['auto', 'nl', null],
    ['fixed', 'nl', 'nl'],
  ] as const)('in %s mode sends the language %s as %s', async (mode, code, sent) => {
    act(() => {
      s().setDictationLanguageMode(mode);
      s().setDictationLanguageCode(code);
    });
    renderInLocale(<AiPanel />);
    await press();
    audio.feed([0.1]);
    await press();
    const call = fake.calls.find((c) => c.kind === 'command' && c.name === 'transcribe_audio');
    expect(call?.kind === 'command' && call.args.language).toBe(sent);
  });

  it('puts an error after the draft, which stays', async () => {
    act(() => s().setAiDraft('keep?'));
    renderInLocale(<AiPanel />);
    await press();
    await press();
    expect(s().aiDraft).toBe('keep? [Error: No audio recorded]');
  });

  it.each([
    ['an error', new Error('Permission denied'), '[Error: Permission denied]'],
    ['something else', 'nope', '[Error: Microphone access denied]'],
    // A system without any microphone.
    ['an unmet constraint', Object.assign(new Error('Invalid constraint'), { name: 'OverconstrainedError' }), '[Error: No microphone found]'],
    ['no device', new DOMException('Requested device not found', 'NotFoundError'), '[Error: No microphone found]'],
  ])('reports a start that throws %s', async (_name, thrown, draft) => {
    (navigator.mediaDevices.getUserMedia as ReturnType<typeof vi.fn>).mockRejectedValueOnce(thrown);
    renderInLocale(<AiPanel />);
    await press();
    expect(s().aiDraft).toBe(draft);
    expect(mic().getAttribute('title')).toBe('Voice input');
  });

  it('stops the microphone when the panel goes away', async () => {
    const view = renderInLocale(<AiPanel />);
    await press();
    expect(audio.tracksStopped()).toBe(false);
    view.unmount();
    expect(audio.tracksStopped()).toBe(true);
  });

  it('is not offered outside the desktop program', () => {
    uninstallFakeNative();
    renderInLocale(<AiPanel />);
    expect(screen.queryByRole('button', { name: 'Voice input' })).toBeNull();
  });
});
