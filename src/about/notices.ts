// Reading the licence data that the build writes beside the interface
// ("/ThirdPartyNotices.json"). A development server that does not have the
// file answers with its index page, which is told apart from a real answer.
export interface NoticePackage {
  name: string;
  version: string;
  license: string;
  copyright: string;
  repository: string;
  ecosystem: string;
  direct: boolean;
}

export interface NoticesData {
  generated: string;
  licenses: Record<string, { name: string; text: string }>;
  packages: NoticePackage[];
}

export const NOTICES_PATH = '/ThirdPartyNotices.json';

export class NoticesNotGenerated extends Error {}

type Fetch = (input: string) => Promise<Response>;

export async function loadNotices(fetchImpl: Fetch = (url) => window.fetch(url)): Promise<NoticesData> {
  const res = await fetchImpl(NOTICES_PATH);
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  const body = await res.text();
  if ((res.headers.get('content-type') ?? '').includes('text/html') || /^\s*<(!doctype\s+html|html)/i.test(body)) {
    throw new NoticesNotGenerated('not generated');
  }
  const value = JSON.parse(body) as Partial<NoticesData>;
  return {
    generated: typeof value.generated === 'string' ? value.generated : '',
    licenses: value.licenses && typeof value.licenses === 'object' ? value.licenses : {},
    packages: Array.isArray(value.packages) ? value.packages : [],
  };
}

/** The licence text for a package's `license` key; empty when the file has none. */
export function licenceText(data: NoticesData, license: string): string {
  const entry = Object.prototype.hasOwnProperty.call(data.licenses, license) ? data.licenses[license] : undefined;
  return typeof entry?.text === 'string' ? entry.text : '';
}
