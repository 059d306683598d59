// Stand-ins for the web view's microphone and audio graph in unit tests. A
// test feeds samples through `FakeAudio.feed` as the capture node would.
import { vi } from 'vitest';

export class FakeNode {
  connections: unknown[] = [];
  disconnected = false;
  connect(target: unknown) {
    this.connections.push(target);
    return target;
  }
  disconnect() {
    this.disconnected = true;
  }
}

export interface FakeAudio {
  tracksStopped: () => boolean;
  contexts: FakeContext[];
  feed(samples: number[]): void;
  revoked: string[];
}

class FakeContext {
  static rate = 48_000;
  static worklets = true;
  static failWorklet = false;
  static all: FakeContext[] = [];
  sampleRate = FakeContext.rate;
  destination = new FakeNode();
  closed = false;
  capture: { kind: 'worklet' | 'script'; push(samples: Float32Array): void; node: FakeNode } | null = null;
  audioWorklet = FakeContext.worklets
    ? {
        addModule: vi.fn(async () => {
          if (FakeContext.failWorklet) throw new Error('worklet refused');
        }),
      }
    : undefined;
  constructor() {
    FakeContext.all.push(this);
  }
  createMediaStreamSource() {
    return new FakeNode();
  }
  createGain() {
    return Object.assign(new FakeNode(), { gain: { value: 1 } });
  }
  createScriptProcessor(size: number, inputs: number, outputs: number) {
    const node = Object.assign(new FakeNode(), {
      size,
      inputs,
      outputs,
      onaudioprocess: null as null | ((e: unknown) => void),
    });
    this.capture = {
      kind: 'script',
      node,
      push: (samples) => node.onaudioprocess?.({ inputBuffer: { getChannelData: () => samples } }),
    };
    return node;
  }
  close() {
    this.closed = true;
    return Promise.resolve();
  }
}

class FakeWorkletNode extends FakeNode {
  port = { onmessage: null as null | ((e: { data: Float32Array }) => void) };
  constructor(context: FakeContext, readonly name: string, readonly options: unknown) {
    super();
    context.capture = { kind: 'worklet', node: this, push: (samples) => this.port.onmessage?.({ data: samples.slice() }) };
  }
}

export function installFakeAudio(options: { rate?: number; worklets?: boolean; failWorklet?: boolean } = {}): FakeAudio {
  FakeContext.rate = options.rate ?? 48_000;
  FakeContext.worklets = options.worklets ?? true;
  FakeContext.failWorklet = options.failWorklet ?? false;
  FakeContext.all = [];
  let stopped = false;
  const revoked: string[] = [];
  const stream = { getTracks: () => [{ stop: () => void (stopped = true) }] };
  Object.defineProperty(navigator, 'mediaDevices', {
    configurable: true,
    value: { getUserMedia: vi.fn(async () => stream) },
  });
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal('AudioWorkletNode', FakeWorkletNode);
  URL.createObjectURL = vi.fn(() => 'blob:recorder');
  URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
  return {
    tracksStopped: () => stopped,
    contexts: FakeContext.all,
    feed(samples) {
      FakeContext.all[FakeContext.all.length - 1].capture!.push(new Float32Array(samples));
    },
    revoked,
  };
}

export function uninstallFakeAudio(): void {
  vi.unstubAllGlobals();
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: undefined });
}
