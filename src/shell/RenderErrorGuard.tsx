// Catches a failing render anywhere below it and offers a retry instead of a
// blank window. Its texts are fixed English: the catalogs may be what failed.
import { Component, type ErrorInfo, type ReactNode } from 'react';

interface State {
  failure: { message: string } | null;
}

export class RenderErrorGuard extends Component<{ children: ReactNode }, State> {
  state: State = { failure: null };

  static getDerivedStateFromError(error: unknown): State {
    return { failure: { message: error instanceof Error ? error.message : String(error) } };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('render failed:', error, info.componentStack);
  }

  render() {
    if (!this.state.failure) return this.props.children;
    return (
      <div className="error-guard" role="alert">
        <div className="error-guard-card">
          <div className="error-guard-sign" aria-hidden="true">⚠️</div>
          <h1>Something went wrong</h1>
          <pre>{this.state.failure.message}</pre>
          <button type="button" className="btn btn-accent" onClick={() => this.setState({ failure: null })}>
            Try Again
          </button>
        </div>
      </div>
    );
  }
}
