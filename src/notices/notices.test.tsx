import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { FakeFailure, installFakeNative, uninstallFakeNative, type FakeNative } from '../platform/fakeNative';
import { SuccessorNotice, SUCCESSOR_TIMEOUT_MS, SUCCESSOR_URL } from './SuccessorNotice';
import {
  dismissForever,
  loadSuccessorState,
  majorOf,
  readSuccessorInfo,
  remindLater,
  REMIND_AFTER_MS,
  SUCCESSOR_STATE_KEY,
  shouldShowSuccessor,
} from './successorState';
import { UpdateNotice } from './UpdateNotice';

const NOW = Date.UTC(2025, 5, 1);

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  uninstallFakeNative();
});

const flush = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

describe('successor rules', () => {
  const info = (version: string) => readSuccessorInfo({ released: true, downloadUrl: 'https://tavelbrook.app/v2', version })!;
  it('reads only released files with a web download address', () => {
    expect(readSuccessorInfo({ released: false, downloadUrl: 'https://x.example/', version: '2.0.0' })).toBeNull();
    expect(readSuccessorInfo({ released: true, version: '2.0.0' })).toBeNull();
    expect(readSuccessorInfo({ released: true, downloadUrl: 'javascript:alert(1)', version: '2.0.0' })).toBeNull();
    expect(info('2.0.0').version).toBe('2.0.0');
  });

  it('"Don\'t show again" silences that version only; "Remind me later" every version for 7 days', () => {
    const dismissed = dismissForever({}, '2.0.0');
    expect(shouldShowSuccessor(info('2.0.0'), dismissed, NOW)).toBe(false);
    expect(shouldShowSuccessor(info('2.1.0'), dismissed, NOW)).toBe(true);
    const later = remindLater({}, '2.0.0', NOW);
    expect(shouldShowSuccessor(info('2.1.0'), later, NOW + REMIND_AFTER_MS - 1)).toBe(false);
    expect(shouldShowSuccessor(info('2.1.0'), later, NOW + REMIND_AFTER_MS + 1)).toBe(true);
  });

  it.each([['2.3.1', '2'], ['10', '10'], ['3.0', '3']])('version %s downloads as v%s', (v, major) => expect(majorOf(v)).toBe(major));

  it('reads a damaged stored state as empty', () => {
    localStorage.setItem(SUCCESSOR_STATE_KEY, '[1,2]');
    expect(loadSuccessorState()).toEqual({});
    localStorage.setItem(SUCCESSOR_STATE_KEY, '{"dismissedForever":"yes","lastSeenVersion":"2"}');
    expect(loadSuccessorState()).toEqual({ lastSeenVersion: '2' });
  });
});

describe('successor notice', () => {
  function serve(fake: FakeNative, body: unknown, status = 200) {
    fake.on('http|fetch', (a) => {
      expect(a.url).toBe(SUCCESSOR_URL);
      expect(a.timeout).toBe(SUCCESSOR_TIMEOUT_MS);  // a silent site is given up on
      return 1;
    });
    fake.on('http|fetch_send', () => ({ status, statusText: '', url: SUCCESSOR_URL, headers: [] }));
    fake.on('http|fetch_read_body', () => JSON.stringify(body));
  }

  it('appears 8 seconds after start and remembers "Remind me later"', async () => {
    vi.setSystemTime(NOW);
    serve(installFakeNative(), { released: true, downloadUrl: 'https://tavelbrook.app/v2', version: '2.3.1', v1SunsetDate: '2026-01-01' });
    render(<SuccessorNotice />);
    await act(async () => vi.advanceTimersByTime(7999));
    expect(screen.queryByRole('status')).toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    await flush();
    const notice = screen.getByRole('status');
    expect(notice.textContent).toContain('TavelBrook 2.3.1 is here');
    expect(notice.textContent).toContain('This v1 build will keep getting fixes until 2026-01-01.');
    expect(screen.getByRole('button', { name: 'Download v2' })).toBeTruthy();
    const clickedAt = Date.now();
    fireEvent.click(screen.getByRole('button', { name: 'Remind me later' }));
    expect(screen.queryByRole('status')).toBeNull();
    expect(loadSuccessorState()).toEqual({ remindAfter: new Date(clickedAt + REMIND_AFTER_MS).toISOString(), lastSeenVersion: '2.3.1' });
  });

  it('stays away for a failed fetch or an unreleased version, and without the sunset date ends at "long haul."', async () => {
    const fake = installFakeNative();
    serve(fake, { released: true, downloadUrl: 'https://x.example/' }, 500);
    const first = render(<SuccessorNotice />);
    await act(async () => vi.advanceTimersByTime(8000));
    await flush();
    expect(screen.queryByRole('status')).toBeNull();
    first.unmount();

    serve(fake, { released: true, downloadUrl: 'https://x.example/', version: '2.0.0' });
    render(<SuccessorNotice />);
    await act(async () => vi.advanceTimersByTime(8000));
    await flush();
    expect(screen.getByRole('status').querySelector('.notice-text')!.textContent).toBe(
      'The new native app is faster and built for the long haul.',
    );
  });
});

describe('update notice', () => {
  function updater(fake: FakeNative, install: () => unknown) {
    fake.on('updater|check', () => ({ version: '0.1.0', currentVersion: '0.0.26', notes: '', date: '' }));
    fake.on('updater|download_and_install', install);
  }

  it.each([
    ['replaced the running AppImage', { path: '/opt/TavelBrook.AppImage', replaced: true },
      'Update installed. Quit and reopen TavelBrook to apply.'],
    ['was only saved', { path: '/home/u/.local/share/tavelbrook/updates/tb-0.1.0', replaced: false },
      'Update downloaded to /home/u/.local/share/tavelbrook/updates/tb-0.1.0. '
      + 'It is not installed yet: install it from there, then reopen TavelBrook.'],
  ])('offers a found update after the idle wait and says what the install did when it %s', async (_, result, text) => {
    const fake = installFakeNative();
    updater(fake, () => result);
    render(<UpdateNotice />);
    expect(screen.queryByRole('status')).toBeNull();
    await act(async () => vi.advanceTimersByTime(5000));
    await flush();
    expect(screen.getByText('Update available — TavelBrook 0.1.0')).toBeTruthy();
    expect(screen.getByText("You're on 0.0.26.")).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Install' }));
    await flush();
    expect(screen.getByText(text)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('hides itself when the install fails, and shows nothing when the check fails or finds nothing', async () => {
    const fake = installFakeNative();
    updater(fake, () => {
      throw new FakeFailure('update refused: the update signature does not match the file');
    });
    const first = render(<UpdateNotice />);
    await act(async () => vi.advanceTimersByTime(5000));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Install' }));
    await flush();
    expect(screen.queryByRole('status')).toBeNull();
    first.unmount();

    for (const answer of [() => null, () => { throw new FakeFailure('offline'); }]) {
      fake.on('updater|check', answer);
      const view = render(<UpdateNotice />);
      await act(async () => vi.advanceTimersByTime(5000));
      await flush();
      expect(screen.queryByRole('status')).toBeNull();
      view.unmount();
    }
  });

  it('"Later" closes it', async () => {
    updater(installFakeNative(), () => null);
    render(<UpdateNotice />);
    await act(async () => vi.advanceTimersByTime(5000));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('status')).toBeNull();
  });
});
