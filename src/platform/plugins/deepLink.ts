// The deep-link plug-in: links of the tavelbrook: scheme handed to the
// program. The links it started with are asked for once; later ones arrive
// as the event "deep-link" carrying a list of URL texts.
import { listen, pluginCall } from '../native';

export function getCurrent(): Promise<string[] | null> {
  return pluginCall('deep-link', 'get_current');
}

/** Calls `handler` with each later batch of links; resolves to the unsubscribe function. */
export function onOpenUrl(handler: (urls: string[]) => void): Promise<() => void> {
  return listen<string[]>('deep-link', handler);
}
