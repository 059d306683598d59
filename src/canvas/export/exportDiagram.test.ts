import { toPng } from 'html-to-image';
import { installFakeNative, uninstallFakeNative } from '../../platform/fakeNative';
import { useInterfaceStore } from '../../state/store';
import { exportPng, exportSvg, pngPixelRatio } from './exportDiagram';

vi.mock('html-to-image', () => ({ toPng: vi.fn() }));

let notes: string[] = [];
let written: string[] = [];

function install(writeFile: (a: Record<string, unknown>) => unknown) {
  notes = [];
  written = [];
  const fake = installFakeNative({
    'notification|is_permission_granted': () => true,
    'notification|notify': (a) => notes.push(`${a.title}: ${a.body}`),
    'dialog|save': () => '/home/u/regex-diagram.svg',
    write_file_text: writeFile,
  });
  return fake;
}

afterEach(() => uninstallFakeNative());

describe('SVG export', () => {
  it('writes the drawing and says so', async () => {
    install((a) => written.push(String(a.contents)));
    useInterfaceStore.getState().importRegex('ab');
    await exportSvg();
    expect(written).toHaveLength(1);
    expect(written[0]).toMatch(/^<svg /);
    expect(notes).toEqual(['Export Complete: The diagram was saved as an SVG drawing.']);
  });

  it('a pattern too large to draw saves nothing, opens no dialog and reports the failure', async () => {
    const fake = install((a) => written.push(String(a.contents)));
    useInterfaceStore.getState().importRegex('.'.repeat(10_001));
    expect(useInterfaceStore.getState().regex.body.length).toBeGreaterThan(10_000);
    await exportSvg();
    expect(written).toEqual([]);
    expect(fake.calls.some((c) => c.kind === 'plugin' && c.group === 'dialog')).toBe(false);
    expect(notes).toEqual([
      'SVG export failed: The pattern is too large to draw as SVG (more than 10,000 top-level nodes). Nothing was saved.',
    ]);
  });

  it('a refused write is reported, not swallowed', async () => {
    install(() => {
      throw new Error('path outside the home folder');
    });
    useInterfaceStore.getState().importRegex('ab');
    await exportSvg();
    expect(notes).toHaveLength(1);
    expect(notes[0]).toMatch(/^SVG export failed: .*path outside the home folder/);
  });
});

describe('PNG scale', () => {
  // WebKit draws a canvas of up to 2^28 pixels, whatever its sides.
  const cases: [name: string, width: number, height: number, ratio: number][] = [
    ['a short row at twice its size', 2750, 284, 2],
    ['a row wider than 16,384 pixels at twice its size still', 23934, 284, 2],
    ['a picture of exactly the largest canvas', 8192, 8192, 2],
    ['beyond it, the largest scale that fits', 300_000, 300, 1.727],
    ['a tall wrapped picture too', 9000, 9000, 1.82],
  ];
  it.each(cases)('%s', (_name, width, height, ratio) => {
    const got = pngPixelRatio(width, height);
    expect(got).toBe(ratio);
    expect(Math.floor(width * got) * Math.floor(height * got)).toBeLessThanOrEqual(16384 * 16384);
  });
});

describe('PNG export', () => {
  const PNG = 'data:image/png;base64,iVBORw0KGgo=';
  let bytes: number[][] = [];

  function setUp(width: number, height: number, drawn: string) {
    notes = [];
    bytes = [];
    installFakeNative({
      'notification|is_permission_granted': () => true,
      'notification|notify': (a) => notes.push(`${a.title}: ${a.body}`),
      'dialog|save': () => '/home/u/regex-diagram.png',
      write_file_bytes: (a) => bytes.push(a.data as number[]),
    });
    vi.mocked(toPng).mockReset().mockResolvedValue(drawn);
    document.body.innerHTML = '<div data-railroad-canvas><div data-railroad-zoom><div data-railroad-row></div></div></div>';
    const row = document.querySelector<HTMLElement>('[data-railroad-row]')!;
    Object.defineProperty(row, 'offsetWidth', { value: width });
    Object.defineProperty(row, 'offsetHeight', { value: height });
    useInterfaceStore.getState().importRegex('ab');
  }

  it('draws a long row at twice its size, not shrunk to 16,384 pixels', async () => {
    setUp(23934, 284, PNG);
    await exportPng();
    expect(vi.mocked(toPng).mock.calls[0][1]).toMatchObject({ pixelRatio: 2, skipAutoScale: true });
    expect(bytes).toHaveLength(1);
    expect(notes).toEqual(['Export Complete: The diagram was saved as a PNG image.']);
  });

  it('says so when the picture is too large for twice its size', async () => {
    setUp(299_999, 299, PNG);
    await exportPng();
    expect(vi.mocked(toPng).mock.calls[0][1]).toMatchObject({ pixelRatio: 1.727, skipAutoScale: true });
    expect(notes).toEqual([
      'Export Complete: The diagram is too large for a full-resolution picture: it was saved as a PNG image at 86% of the usual resolution. Export it as SVG for full detail.',
    ]);
  });

  it('a canvas the engine left blank saves nothing and reports the failure', async () => {
    setUp(100, 100, 'data:,');
    await exportPng();
    expect(bytes).toEqual([]);
    expect(notes).toEqual(['PNG export failed: The picture could not be drawn. Nothing was saved.']);
  });
});
