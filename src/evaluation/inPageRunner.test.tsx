import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { rowsToArray } from '../model/matchRows';
import { TestPanel } from '../panels/test/TestPanel';
import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { renderInLocale, resetShell, stubDarkScheme } from '../shell/testing';
import { useInterfaceStore } from '../state/store';
import { answerJob, type JobReply, type JobRequest } from './inPageJob';
import { InPageRunner, JobCancelled, type JobWorker } from './inPageRunner';

/**
 * A worker that answers only when the test says so, through the real job
 * code and a real structured clone with transfer, and that, like a real
 * one, may still deliver a message after it was ended.
 */
class HeldWorker implements JobWorker {
  static made: HeldWorker[] = [];
  onmessage: ((event: MessageEvent<JobReply>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  inbox: JobRequest[] = [];
  terminated = false;
  constructor() {
    HeldWorker.made.push(this);
  }
  postMessage(request: JobRequest) {
    this.inbox.push(structuredClone(request));
  }
  terminate() {
    this.terminated = true;
  }
  answer() {
    const { reply, transfer } = answerJob(this.inbox.shift()!);
    this.onmessage?.({ data: structuredClone(reply, { transfer }) } as MessageEvent<JobReply>);
  }
  fail() {
    this.onerror?.(new Event('error'));
  }
}

const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  HeldWorker.made = [];
});

describe('matches handed over as offsets', () => {
  it('an empty result can be sent twice (no shared buffer is handed over)', () => {
    for (let i = 0; i < 2; i++) {
      const { reply, transfer } = answerJob({ id: i, kind: 'match', pattern: 'z', flags: [], text: 'abc' });
      expect(() => structuredClone(reply, { transfer })).not.toThrow();
    }
  });
});

describe('the runner', () => {
  it('reuses an idle worker and decodes its replies', async () => {
    const runner = new InPageRunner(() => new HeldWorker());
    const first = runner.match('(?<w>\\w)\\d', [], 'a1 b2');
    HeldWorker.made[0].answer();
    expect(rowsToArray((await first).matches)).toEqual([
      { match: 'a1', index: 0, groups: { w: 'a' }, captures: ['a'] },
      { match: 'b2', index: 3, groups: { w: 'b' }, captures: ['b'] },
    ]);
    const second = runner.replace('\\d', [], 'a1 b2', '[$&]');
    HeldWorker.made[0].answer();
    expect((await second).replaced).toMatchObject({ result: 'a[1] b[2]', count: 2 });
    expect(HeldWorker.made).toHaveLength(1);
  });

  it('a newer job ends the running worker, and the ended one cannot answer for it', async () => {
    const runner = new InPageRunner(() => new HeldWorker());
    const old = runner.match('a', [], 'aaa');
    const oldOutcome = old.then(
      () => 'answered',
      (e: unknown) => (e instanceof JobCancelled ? 'cancelled' : 'failed'),
    );
    const fresh = runner.match('a', [], 'a');
    const [first, second] = HeldWorker.made;
    expect(first.terminated).toBe(true);
    expect(await oldOutcome).toBe('cancelled');
    // The ended worker's late reply (3 matches) must not become the new job's answer.
    first.answer();
    second.answer();
    expect((await fresh).matches).toHaveLength(1);
  });

  it('a failed worker fails its job and is replaced for the next one', async () => {
    const runner = new InPageRunner(() => new HeldWorker());
    const job = runner.match('a', [], 'a');
    HeldWorker.made[0].fail();
    await expect(job).rejects.toThrow();
    const next = runner.match('a', [], 'aa');
    expect(HeldWorker.made).toHaveLength(2);
    HeldWorker.made[1].answer();
    expect((await next).matches).toHaveLength(2);
  });

  it('dispose ends a running job, and an idle worker too', async () => {
    const runner = new InPageRunner(() => new HeldWorker());
    const job = runner.match('a', [], 'a');
    runner.dispose();
    await expect(job).rejects.toBeInstanceOf(JobCancelled);
    expect(HeldWorker.made[0].terminated).toBe(true);
    const next = runner.match('a', [], 'a');
    HeldWorker.made[1].answer();
    await next;
    runner.dispose();
    expect(HeldWorker.made[1].terminated).toBe(true);
  });
});

describe('the test panel matching in the page', () => {
  // Texts of any size go to the worker; a big one has its matches at the start, where the windowed highlights
  // draw first.
  const big = (head: string) => head + ' ' + '.'.repeat(256 * 1024);
  const state = () => useInterfaceStore.getState();
  const badge = () => document.querySelector('.count-badge')?.textContent;

  beforeEach(() => {
    resetShell();
    stubDarkScheme(false);
    installFakeNative({});
    vi.stubGlobal('Worker', HeldWorker);
  });
  afterEach(() => {
    cleanup();
    uninstallFakeNative();
    vi.unstubAllGlobals();
  });

  it('shows the loading badge and progress bar while the worker runs, then the count', async () => {
    act(() => {
      state().importRegex('cat', ['g'], 'javascript');
      state().setTestText(big('cat cat'));
    });
    renderInLocale(<TestPanel />);
    expect(badge()).toBe('… Matches');
    expect(screen.getByRole('progressbar', { name: 'Running the pattern on the text…' })).toBeTruthy();
    await act(async () => {
      HeldWorker.made[0].answer();
      await settle();
    });
    expect(badge()).toBe('2 Matches');
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect([...document.querySelectorAll('[data-testid=highlights] mark')].map((m) => m.textContent)).toEqual(['cat', 'cat']);
  });

  it('typing while a run is pending shows only the newest text\'s answer', async () => {
    act(() => {
      state().importRegex('\\bcat\\b', ['g'], 'javascript');
      state().setTestText(big('cat cat'));
    });
    renderInLocale(<TestPanel />);
    fireEvent.change(screen.getByLabelText('Test text'), { target: { value: big('cat') } });
    const [first, second] = HeldWorker.made;
    expect(first.terminated).toBe(true);
    await act(async () => {
      first.answer();
      second.answer();
      await settle();
    });
    expect(badge()).toBe('1 Match');
    // A small text goes to the worker too: the page's thread never runs a pattern that might not end.
    fireEvent.change(screen.getByLabelText('Test text'), { target: { value: 'cat cat cat' } });
    expect(badge()).toBe('… Match');
    await act(async () => {
      HeldWorker.made.at(-1)!.answer();
      await settle();
    });
    expect(badge()).toBe('3 Matches');
    // With no text left, nothing runs and the worker is let go.
    fireEvent.change(screen.getByLabelText('Test text'), { target: { value: '' } });
    expect(HeldWorker.made.every((w) => w.terminated)).toBe(true);
  });

  it('replaces in the worker too', async () => {
    act(() => {
      state().importRegex('cat', ['g'], 'javascript');
      state().setTestText(big('cat cat'));
      state().setTestMode('replace');
      state().setReplaceRawOverride('dog');
    });
    renderInLocale(<TestPanel />);
    expect(badge()).toBe('… Replacements');
    await act(async () => {
      for (const w of HeldWorker.made) while (w.inbox.length > 0) w.answer();
      await settle();
    });
    expect(badge()).toBe('2 Replacements');
    expect(document.querySelector('[data-testid=diff] ins')?.textContent).toBe('dog');
  });
});
