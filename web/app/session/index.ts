export * from './AuthController';
